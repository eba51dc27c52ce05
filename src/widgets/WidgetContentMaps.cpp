/*
 * Translates the widgets' C++ contents into maps keyed by name, for views that cannot read the
 * structs. status(), problems() and agents() each start from the same two flags, add their own
 * texts and nest the result of ring() where a ring is drawn. Enums become words and colours become
 * QColor. The key strings are the contract with the views: renaming one here without changing its
 * readers leaves them with an undefined value.
 */
#include "widgets/WidgetContentMaps.h"

#include "ui/base/QtText.h"

#include <QVariantList>
#include <cmath>

namespace torvik::WidgetContentMaps {
namespace {

// Attention is sent as "degraded", so that the three words are also keys of palette() and an arc's
// colour can be looked up by its kind. There is no default case, which lets the compiler warn when
// an enumerator is added; the return after the switch covers fine and out-of-range values.
QString kindName(RingArcs::Kind kind) {
  switch (kind) {
  case RingArcs::Kind::broken:
    return QStringLiteral("broken");
  case RingArcs::Kind::attention:
    return QStringLiteral("degraded");
  case RingArcs::Kind::fine:
    break;
  }
  return QStringLiteral("fine");
}

// Like the arc kinds, these words are all keys of palette(), so a new tone needs an entry there as
// well.
QString toneName(RingTone tone) {
  switch (tone) {
  case RingTone::broken:
    return QStringLiteral("broken");
  case RingTone::degraded:
    return QStringLiteral("degraded");
  case RingTone::primary:
    break;
  }
  return QStringLiteral("primary");
}

/// The colour with its saturation taken away: its luminance as grey, its opacity kept.
WidgetColor grey(WidgetColor c) {
  // The weights add up to 1, so the level stays within 0 to 255 and the cast cannot overflow. Pure
  // red, 255, gives 54.2 and so a level of 54; white stays 255.
  const double luma = 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
  const auto level = static_cast<uint8_t>(std::lround(luma));
  return {level, level, level, c.opacity};
}

// Both flags are present whatever the widget's kind, so a view can test them before it reads
// anything else.
QVariantMap common(bool empty, bool stale) {
  return {{QStringLiteral("empty"), empty}, {QStringLiteral("stale"), stale}};
}

} // namespace

QColor color(WidgetColor c) {
  // fromRgbF takes fractions: the channels are scaled down from 0 to 255, while the opacity is
  // passed on undivided and so has to be between 0 and 1 already.
  return QColor::fromRgbF(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, static_cast<float>(c.opacity));
}

QVariantMap palette(WidgetScheme scheme, bool faded, bool translucent) {
  // Greying comes before the conversion because it works on the 0 to 255 channels.
  const auto tone = [faded](WidgetColor c) { return color(faded ? grey(c) : c); };
  return {
      {QStringLiteral("primary"), tone(WidgetColors::primary(scheme))},
      {QStringLiteral("secondary"), tone(WidgetColors::secondary(scheme))},
      {QStringLiteral("fine"), tone(WidgetColors::arc(RingArcs::Kind::fine, scheme))},
      {QStringLiteral("degraded"), tone(WidgetColors::degraded(scheme))},
      {QStringLiteral("broken"), tone(WidgetColors::broken(scheme))},
      {QStringLiteral("track"), tone(WidgetColors::track(scheme))},
      // The widget's own background is the desktop's part: it never fades.
      {QStringLiteral("backdrop"), color(WidgetColors::backdrop(scheme, translucent))},
  };
}

// Arcs keep the order of the look. Without arcs the list is empty but still present, so the view
// can loop over it without a check.
QVariantMap ring(const RingLook& look) {
  QVariantList arcs;
  for (const RingArcs::Arc& arc : look.arcs) {
    arcs.append(QVariantMap{{QStringLiteral("kind"), kindName(arc.kind)},
                            {QStringLiteral("from"), arc.from},
                            {QStringLiteral("to"), arc.to}});
  }
  return {
      {QStringLiteral("arcs"), arcs},
      {QStringLiteral("centerText"), QtText::text(look.centerText)},
      {QStringLiteral("centerTone"), toneName(look.centerTone)},
      {QStringLiteral("label"), QtText::text(look.accessibilityLabel)},
  };
}

QVariantMap status(const StatusWidgetContent& content) {
  QVariantMap map = common(content.empty, content.stale);
  map.insert(QStringLiteral("ring"), ring(content.ring));
  map.insert(QStringLiteral("headline"), QtText::text(content.headline));
  map.insert(QStringLiteral("lastLine"), QtText::text(content.lastLine));
  map.insert(QStringLiteral("lastLineIsCheckedAt"), content.lastLineIsCheckedAt);
  return map;
}

// Rows and calm texts are both sent, whichever applies; choosing between them is left to the view.
QVariantMap problems(const ProblemsWidgetContent& content) {
  QVariantMap map = common(content.empty, content.stale);
  QVariantList rows;
  for (const ProblemRow& row : content.rows) {
    rows.append(QVariantMap{{QStringLiteral("name"), QtText::line(row.name)},
                            {QStringLiteral("agents"), QtText::text(row.agentsLine)},
                            {QStringLiteral("status"), QtText::text(row.status)},
                            {QStringLiteral("broken"), row.isBroken}});
  }
  map.insert(QStringLiteral("ring"), ring(content.ring));
  map.insert(QStringLiteral("headline"), QtText::text(content.headline));
  map.insert(QStringLiteral("underRing"), QtText::text(content.underRing));
  map.insert(QStringLiteral("rows"), rows);
  map.insert(QStringLiteral("calmTitle"), QtText::text(content.calmTitle));
  map.insert(QStringLiteral("calmLine"), QtText::text(content.calmLine));
  map.insert(QStringLiteral("moreText"), QtText::text(content.moreText));
  map.insert(QStringLiteral("checkedAt"), QtText::text(content.checkedAt));
  return map;
}

QVariantMap agents(const AgentsWidgetContent& content, const LogoExists& logoExists) {
  QVariantMap map = common(content.empty, content.stale);
  QVariantList cells;
  for (const AgentCell& cell : content.agents) {
    // The order matters: an absent logo must not be dereferenced, and calling an empty logoExists
    // would throw. Without a check to ask, the logo counts as not there.
    const bool hasLogo = cell.logo && logoExists && logoExists(*cell.logo);
    // A missing logo becomes an empty string. The initial is sent in either case, so the view has
    // something to draw instead.
    cells.append(QVariantMap{{QStringLiteral("name"), QtText::line(cell.name)},
                             {QStringLiteral("logo"), hasLogo ? QtText::text(*cell.logo) : QString()},
                             {QStringLiteral("initial"), QtText::text(cell.initial)},
                             {QStringLiteral("ring"), ring(cell.ring)},
                             {QStringLiteral("countWords"), QtText::text(cell.countWords)},
                             {QStringLiteral("label"), QtText::text(cell.accessibilityLabel)}});
  }
  map.insert(QStringLiteral("headline"), QtText::text(content.headline));
  map.insert(QStringLiteral("agentCountText"), QtText::text(content.agentCountText));
  map.insert(QStringLiteral("agents"), cells);
  // Cast to int so that the QVariant holds a type QML reads as an ordinary number.
  map.insert(QStringLiteral("fillers"), static_cast<int>(content.fillers));
  map.insert(QStringLiteral("moreText"), QtText::text(content.moreText));
  map.insert(QStringLiteral("checkedAt"), QtText::text(content.checkedAt));
  return map;
}

} // namespace torvik::WidgetContentMaps

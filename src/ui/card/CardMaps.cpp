/*
 * Turns the card's view records into string-keyed maps and lists that QML can read, and lists the
 * role names for the row models. The card and sheet functions build one map each for the parts
 * that are not lists of rows; the row functions build one map per row, with an itemId that keyed
 * then turns into a key unique within its list. Strings go through text or line, enums through
 * tone, modeName or a cast, and nested records through the small helpers in the unnamed namespace.
 * The functions keep no state between calls, so the result depends on the arguments alone. Key
 * names are the contract with the QML side and with the role lists at the end.
 */
#include "ui/card/CardMaps.h"

#include "model/HealthState.h"
#include "ui/base/QtText.h"

#include <QHash>
#include <QStringList>

namespace torvik::CardMaps {

namespace {

using QtText::line;
using QtText::text;

QStringList texts(const std::vector<std::string>& lines) {
  QStringList list;
  // The loop variable hides the imported line function, so only text can be called on an entry
  // here.
  for (const auto& line : lines) {
    list.append(text(line));
  }
  return list;
}

// Writes the same four keys whether or not there is a switch, so a row without one still has a
// value for each flip role. With no switch, hasFlip and flipOn are both false and the two texts
// are empty; a switch that is off differs from that only by hasFlip being true.
QVariantMap switchMap(const std::optional<CardSwitchView>& flip) {
  return {{QStringLiteral("hasFlip"), flip.has_value()},
          {QStringLiteral("flipOn"), flip && flip->isOn},
          {QStringLiteral("flipHelp"), flip ? text(flip->help) : QString()},
          {QStringLiteral("flipSpoken"), flip ? text(flip->spoken) : QString()}};
}

QVariantMap header(const CardHeaderView& header) {
  return {{QStringLiteral("name"), line(header.name)},
          {QStringLiteral("markState"), text(rawValue(header.markState))},
          {QStringLiteral("checking"), header.checking},
          {QStringLiteral("word"), text(header.word)},
          {QStringLiteral("wordTone"), tone(header.wordTone)},
          {QStringLiteral("subLine"), text(header.subLine)},
          {QStringLiteral("isPinned"), header.isPinned}};
}

QVariantMap why(const CardWhyBoxView& box) {
  return {{QStringLiteral("title"), text(box.title)},
          {QStringLiteral("lines"), texts(box.lines)},
          {QStringLiteral("tone"), tone(box.tone)},
          {QStringLiteral("nextStep"), text(box.nextStep)},
          {QStringLiteral("revealPath"), text(box.revealPath)},
          {QStringLiteral("revealTitle"), text(box.revealTitle)},
          {QStringLiteral("copyButtons"), box.copyButtons}};
}

// The "everywhere" switch is optional: hasEverywhere tells a missing switch from one that is off,
// since everywhereOn is false for both. Its label is copied in either case. The cast gives folded
// one fixed integer type that QVariant holds.
QVariantMap usedBy(const CardUsedByView& view) {
  QVariantMap map = {
      {QStringLiteral("title"), text(view.title)},
      {QStringLiteral("hasEverywhere"), view.everywhere.has_value()},
      {QStringLiteral("everywhereLabel"), text(view.everywhereLabel)},
      {QStringLiteral("everywhereOn"), view.everywhere && view.everywhere->isOn},
      {QStringLiteral("everywhereHelp"), view.everywhere ? text(view.everywhere->help) : QString()},
      {QStringLiteral("folded"), static_cast<qlonglong>(view.folded)},
      {QStringLiteral("moreTitle"), text(view.moreTitle)},
      {QStringLiteral("moreHelp"), text(view.moreHelp)},
      {QStringLiteral("moreSpoken"), text(view.moreSpoken)}};
  return map;
}

// Unlike switchMap, a missing fold leaves just the shown key. The other keys then read as
// undefined in QML, so a view has to look at shown before it uses them.
QVariantMap fold(const std::optional<CardToolFoldView>& fold) {
  if (!fold) {
    return {{QStringLiteral("shown"), false}};
  }
  return {{QStringLiteral("shown"), true},
          {QStringLiteral("title"), text(fold->title)},
          {QStringLiteral("expanded"), fold->expanded},
          {QStringLiteral("help"), text(fold->help)},
          {QStringLiteral("buttonTitle"), text(fold->buttonTitle)},
          {QStringLiteral("buttonHelp"), text(fold->buttonHelp)}};
}

// The two folds stay nested maps, each with its own shown flag, so their title and help do not
// collide with the block's own keys.
QVariantMap tools(const CardToolsView& view) {
  return {{QStringLiteral("title"), text(view.title)},
          {QStringLiteral("setUpNotice"), text(view.setUpNotice)},
          {QStringLiteral("removeNotice"), text(view.removeNotice)},
          {QStringLiteral("emptyLine"), text(view.emptyLine)},
          {QStringLiteral("moreTitle"), text(view.moreTitle)},
          {QStringLiteral("moreHelp"), text(view.moreHelp)},
          {QStringLiteral("moreExpanded"), view.moreExpanded},
          {QStringLiteral("unused"), fold(view.unused)},
          {QStringLiteral("hidden"), fold(view.hidden)}};
}

// Keeps the order of the vector. The kind leaves as the enum's number, not as a name, so
// reordering or renumbering its values changes what the views receive.
QVariantList actions(const std::vector<CardActionView>& actions) {
  QVariantList list;
  for (const auto& action : actions) {
    list.append(QVariantMap{{QStringLiteral("kind"), static_cast<int>(action.kind)},
                            {QStringLiteral("title"), text(action.title)},
                            {QStringLiteral("symbol"), text(action.symbol)},
                            {QStringLiteral("iconOnly"), action.iconOnly},
                            {QStringLiteral("spinning"), action.spinning},
                            {QStringLiteral("enabled"), action.enabled}});
  }
  return list;
}

// Without a default label, a compiler that checks switches can point at a newly added mode that
// has no case. Until it gets one, such a mode comes out as "details".
QString modeName(CardView::Mode mode) {
  switch (mode) {
  case CardView::Mode::compare:
    return QStringLiteral("compare");
  case CardView::Mode::sheet:
    return QStringLiteral("sheet");
  case CardView::Mode::details:
    break;
  }
  return QStringLiteral("details");
}

} // namespace

// The names are matched as strings on the QML side, so a renamed one has to change there too. A
// value with no case of its own comes out as "neutral".
QString tone(CardTone tone) {
  switch (tone) {
  case CardTone::broken:
    return QStringLiteral("broken");
  case CardTone::degraded:
    return QStringLiteral("degraded");
  case CardTone::healthy:
    return QStringLiteral("healthy");
  case CardTone::neutral:
    break;
  }
  return QStringLiteral("neutral");
}

// An absent problem box becomes a false hasWhy and an empty map, while the differs record is
// flattened into two strings beside its flag. The view's sheet is not among these keys; the sheet
// function maps it separately. The actions do travel in here, as a plain list that does not pass
// through keyed.
QVariantMap card(const CardView& view) {
  return {{QStringLiteral("mode"), modeName(view.mode)},
          {QStringLiteral("header"), header(view.header)},
          {QStringLiteral("hasWhy"), view.why.has_value()},
          {QStringLiteral("why"), view.why ? why(*view.why) : QVariantMap()},
          {QStringLiteral("hasDiffers"), view.differs.has_value()},
          {QStringLiteral("differsSentence"), view.differs ? text(view.differs->sentence) : QString()},
          {QStringLiteral("differsNextStep"), view.differs ? text(view.differs->nextStep) : QString()},
          {QStringLiteral("hasMarked"), view.markedHelp.has_value()},
          {QStringLiteral("markedHelp"), text(view.markedHelp)},
          {QStringLiteral("quietNote"), text(view.quietNote)},
          {QStringLiteral("httpWarning"), text(view.httpWarning)},
          {QStringLiteral("askRefusal"), text(view.askRefusal)},
          {QStringLiteral("usedBy"), usedBy(view.usedBy)},
          {QStringLiteral("tools"), tools(view.tools)},
          {QStringLiteral("actions"), actions(view.actions)}};
}

QVariantMap askRow(const CardAskRowView& row) {
  return {{QStringLiteral("itemId"), text(row.id)},   {QStringLiteral("badgeLabel"), text(row.badgeLabel)},
          {QStringLiteral("title"), text(row.title)}, {QStringLiteral("reason"), text(row.reason)},
          {QStringLiteral("when"), text(row.when)},   {QStringLiteral("switchKey"), text(row.switchKey)}};
}

// Starts from the four switch keys and adds the row's own. The two sets must stay apart, because
// inserting a map replaces the value of a key both have.
QVariantMap usedByRow(const CardUsedByRowView& row) {
  QVariantMap map = switchMap(row.flip);
  map.insert({{QStringLiteral("itemId"), text(row.configID)},
              {QStringLiteral("badgeLabel"), text(row.badgeLabel)},
              {QStringLiteral("name"), line(row.name)},
              {QStringLiteral("statusLine"), text(row.statusLine)},
              {QStringLiteral("statusIsPath"), row.statusIsPath},
              {QStringLiteral("toolNote"), text(row.toolNote)},
              {QStringLiteral("projectNote"), text(row.projectNote)},
              {QStringLiteral("projectHelp"), text(row.projectHelp)},
              {QStringLiteral("differs"), row.differs},
              {QStringLiteral("path"), text(row.path)},
              {QStringLiteral("pathHelp"), text(row.pathHelp)}});
  return map;
}

// The tool's name goes in twice: through text as the itemId that keyed reads, and through line as
// the name. The hasCount flag keeps a tool without a count apart from one whose count text is
// empty.
QVariantMap toolRow(const CardToolRowView& row) {
  QVariantMap map = switchMap(row.flip);
  map.insert({{QStringLiteral("itemId"), text(row.name)},
              {QStringLiteral("name"), line(row.name)},
              {QStringLiteral("dimmed"), row.dimmed},
              {QStringLiteral("secondLine"), text(row.secondLine)},
              {QStringLiteral("secondLineIsHiddenIn"), row.secondLineIsHiddenIn},
              {QStringLiteral("help"), text(row.help)},
              {QStringLiteral("hasCount"), row.count.has_value()},
              {QStringLiteral("count"), text(row.count)},
              {QStringLiteral("countActive"), row.countActive},
              {QStringLiteral("lastUsed"), text(row.lastUsed)},
              {QStringLiteral("countHelp"), text(row.countHelp)}});
  return map;
}

// Takes its itemId from the config id, as usedByRow does, so rows with equal names still have
// separate keys when their configs differ.
QVariantMap compareRow(const CardCompareRowView& row) {
  return {
      {QStringLiteral("itemId"), text(row.configID)}, {QStringLiteral("badgeLabel"), text(row.badgeLabel)},
      {QStringLiteral("name"), line(row.name)},       {QStringLiteral("transport"), text(row.transport)},
      {QStringLiteral("differs"), row.differs},       {QStringLiteral("target"), text(row.target)},
      {QStringLiteral("names"), text(row.names)}};
}

// Three parts are optional and each hangs on one field: the ask on its badge label, the toggle on
// its title, the confirm button on its title. The fields beside them, such as askReason,
// toggleExpanded and confirmEnabled, are copied whatever the flag says, so a view should check the
// flag first.
QVariantMap sheet(const SwitchSheetView& view) {
  return {{QStringLiteral("hasAsk"), view.askBadgeLabel.has_value()},
          {QStringLiteral("askBadgeLabel"), text(view.askBadgeLabel)},
          {QStringLiteral("askedLine"), text(view.askedLine)},
          {QStringLiteral("askReason"), text(view.askReason)},
          {QStringLiteral("title"), text(view.title)},
          {QStringLiteral("reassurance"), text(view.reassurance)},
          {QStringLiteral("hasToggle"), view.toggleTitle.has_value()},
          {QStringLiteral("toggleTitle"), text(view.toggleTitle)},
          {QStringLiteral("toggleExpanded"), view.toggleExpanded},
          {QStringLiteral("toggleHelp"), text(view.toggleHelp)},
          {QStringLiteral("notes"), texts(view.notes)},
          {QStringLiteral("error"), text(view.error)},
          {QStringLiteral("backupLine"), text(view.backupLine)},
          {QStringLiteral("dismissTitle"), text(view.dismissTitle)},
          {QStringLiteral("dismissActive"), view.dismissActive},
          {QStringLiteral("hasConfirm"), view.confirmTitle.has_value()},
          {QStringLiteral("confirmTitle"), text(view.confirmTitle)},
          {QStringLiteral("confirmEnabled"), view.confirmEnabled},
          {QStringLiteral("confirmBlocked"), text(view.confirmBlocked)}};
}

// The tick has three states: absent gives hasTick false and ticked false, unticked gives true and
// false, ticked gives true and true. Whether the diff shows depends on shortPath, not on the diff
// lines: a row with a short path and no lines still has showsDiff true, and lines without a short
// path leave it false.
QVariantMap changeRow(const SwitchChangeRowView& row) {
  QVariantList diff;
  for (const auto& line : row.diff) {
    diff.append(
        QVariantMap{{QStringLiteral("text"), text(line.text)}, {QStringLiteral("tone"), tone(line.tone)}});
  }
  return {{QStringLiteral("itemId"), text(row.path)},
          {QStringLiteral("dimmed"), row.dimmed},
          {QStringLiteral("hasTick"), row.ticked.has_value()},
          {QStringLiteral("ticked"), row.ticked.value_or(false)},
          {QStringLiteral("tickHelp"), text(row.tickHelp)},
          {QStringLiteral("tickSpoken"), text(row.tickSpoken)},
          {QStringLiteral("badgeLabel"), text(row.badgeLabel)},
          {QStringLiteral("agents"), text(row.agents)},
          {QStringLiteral("what"), text(row.what)},
          {QStringLiteral("when"), text(row.when)},
          {QStringLiteral("showsDiff"), row.shortPath.has_value()},
          {QStringLiteral("shortPath"), text(row.shortPath)},
          {QStringLiteral("diff"), diff}};
}

// Works on its own copy of the list, keeps the order and drops no row. Ids "a", "b", "a", "a" get
// the keys "a", "b", "a" with the separator and 2, then "a" with the separator and 3. Among rows
// sharing an id the number goes by position, so if two of them swap places, the keys stay with the
// places. Running it again gives the same keys, as only itemId is read.
QList<QVariantMap> keyed(QList<QVariantMap> rows) {
  QHash<QString, int> seen;
  for (auto& row : rows) {
    // A row without an itemId gives an empty string here, and is counted like any other id.
    const QString id = row.value(QStringLiteral("itemId")).toString();
    // An id not seen yet gives 0, which is what leaves its first row with the bare id as key.
    const int earlier = seen.value(id);
    seen.insert(id, earlier + 1);
    // The count follows a control character that no id holds, so the second "a" can never take
    // the key of an id that reads "a2".
    row.insert(QStringLiteral("key"), earlier == 0 ? id : id + QChar(0x1F) + QString::number(earlier + 1));
  }
  return rows;
}

// The label serves as the id too, so two skipped rows with the same label are told apart only by
// the count that keyed appends.
QVariantMap skippedRow(const SwitchSkippedRowView& row) {
  return {{QStringLiteral("itemId"), text(row.label)},
          {QStringLiteral("label"), line(row.label)},
          {QStringLiteral("badgeLabel"), text(row.badgeLabel)},
          {QStringLiteral("message"), text(row.message)}};
}

// These names must match the keys askRow writes, letter for letter: a key added there needs its
// role here.
QList<QByteArray> askRoles() {
  return {"itemId", "badgeLabel", "title", "reason", "when", "switchKey"};
}

// Covers the keys usedByRow writes itself and the four that come from switchMap, so a change to
// switchMap touches this list and toolRoles alike.
QList<QByteArray> usedByRoles() {
  return {"itemId",   "badgeLabel",  "name",        "statusLine", "statusIsPath",
          "toolNote", "projectNote", "projectHelp", "differs",    "path",
          "pathHelp", "hasFlip",     "flipOn",      "flipHelp",   "flipSpoken"};
}

QList<QByteArray> toolRoles() {
  return {"itemId",    "name",     "dimmed", "secondLine",  "secondLineIsHiddenIn",
          "help",      "hasCount", "count",  "countActive", "lastUsed",
          "countHelp", "hasFlip",  "flipOn", "flipHelp",    "flipSpoken"};
}

QList<QByteArray> compareRoles() {
  return {"itemId", "badgeLabel", "name", "transport", "differs", "target", "names"};
}

// The diff is a single role holding a whole list of maps; its inner text and tone keys are not
// roles of the row.
QList<QByteArray> changeRoles() {
  return {"itemId", "dimmed", "hasTick", "ticked",    "tickHelp",  "tickSpoken", "badgeLabel",
          "agents", "what",   "when",    "showsDiff", "shortPath", "diff"};
}

QList<QByteArray> skippedRoles() {
  return {"itemId", "label", "badgeLabel", "message"};
}

} // namespace torvik::CardMaps

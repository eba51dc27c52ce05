/*
 * Turns a snapshot entry into the maps and colours that one widget's view binds to. show() builds
 * the content for the bridge's kind and records whether it is stale; setLook() records the scheme
 * and translucency. Both end in updateColors(), which derives the palette from all three. Requests
 * from the view go the other way, through callbacks that the owner may leave unset.
 */
#include "widgets/WidgetBridge.h"

#include "ui/base/AccessibleEventFilter.h"
#include "ui/base/Icons.h"
#include "ui/base/QtText.h"
#include "widgets/WidgetContentMaps.h"

#include <QQuickWindow>

namespace torvik {
namespace {

bool logoShips(const std::string& name) {
  return Icons::hasAsset(QtText::text(name));
}

} // namespace

WidgetBridge::WidgetBridge(WidgetKind kind, WidgetFamily family, QObject* parent)
    : QObject(parent), m_kind(kind), m_family(family) {
  // Colours and content are filled in before any entry arrives, so a view can bind at once.
  // Whatever the kind, the content has the status widget's keys until the first show().
  updateColors();
  m_content = WidgetContentMaps::status(StatusWidgetContent{});
}

QString WidgetBridge::kind() const {
  return QtText::text(TorvikWidgetsBundle::widget(m_kind).shortName);
}

QString WidgetBridge::family() const {
  return m_family == WidgetFamily::systemSmall ? QStringLiteral("small") : QStringLiteral("medium");
}

QString WidgetBridge::displayName() const {
  return QtText::text(TorvikWidgetsBundle::widget(m_kind).displayName);
}

QString WidgetBridge::description() const {
  return QtText::text(TorvikWidgetsBundle::widget(m_kind).description);
}

int WidgetBridge::widgetWidth() const {
  return TorvikWidgetsBundle::size(m_family).width;
}

int WidgetBridge::widgetHeight() const {
  return TorvikWidgetsBundle::size(m_family).height;
}

int WidgetBridge::contentMargin() const {
  return TorvikWidgetsBundle::kContentMargin;
}

int WidgetBridge::cornerRadius() const {
  return TorvikWidgetsBundle::kCornerRadius;
}

void WidgetBridge::show(const TorvikWidgetEntry& entry, Date now, const icu::TimeZone& zone) {
  switch (m_kind) {
  case WidgetKind::status: {
    const auto content = StatusWidgetView::content(entry, now, zone);
    m_stale = content.stale;
    m_content = WidgetContentMaps::status(content);
    break;
  }
  case WidgetKind::problems: {
    const auto content = ProblemsWidgetView::content(entry, now, zone);
    m_stale = content.stale;
    m_content = WidgetContentMaps::problems(content);
    break;
  }
  case WidgetKind::agents: {
    const auto content = AgentsWidgetView::content(entry, m_family, now, zone);
    m_stale = content.stale;
    m_content = WidgetContentMaps::agents(content, logoShips);
    break;
  }
  }
  // Must follow the switch, since the palette depends on the m_stale just set. A view therefore
  // hears lookChanged, if the colours differ, before contentChanged, which is emitted for each
  // entry even when its content is the same.
  updateColors();
  Q_EMIT contentChanged();
}

void WidgetBridge::setLook(WidgetScheme scheme, bool translucent) {
  if (scheme == m_scheme && translucent == m_translucent) {
    return;
  }
  m_scheme = scheme;
  m_translucent = translucent;
  updateColors();
}

void WidgetBridge::remove() {
  if (onRemove) {
    onRemove();
  }
}

void WidgetBridge::addWidgets() {
  if (onAddWidgets) {
    onAddWidgets();
  }
}

void WidgetBridge::addWidgetsLeaving(QQuickItem* widget) {
  // The gallery takes the keyboard; the widget's window, which the window manager activates again
  // as the menu closes, is not heard on the way there.
  // Long enough for a loaded machine to bring the gallery; the hold ends as the gallery's control is
  // heard taking the keyboard.
  constexpr int kGalleryComingMs = 10000;
  if (widget != nullptr && widget->window() != nullptr) {
    // The hold is set before the request below, so that it is already in place when the gallery
    // starts to take the keyboard. Without an item or its window there is nothing to hold, and the
    // request still goes out.
    AccessibleEventFilter::holdFocus(static_cast<QWindow*>(widget->window()), kGalleryComingMs);
  }
  addWidgets();
}

void WidgetBridge::setPlacedCount(int count) {
  if (count != m_placedCount) {
    m_placedCount = count;
    Q_EMIT placedCountChanged();
  }
}

bool WidgetBridge::handKeyboardOn(bool forward) {
  // An unset callback counts as false, which tells the view that the keyboard did not move on.
  return onHandKeyboardOn && onHandKeyboardOn(forward);
}

void WidgetBridge::updateColors() {
  auto colors = WidgetContentMaps::palette(m_scheme, m_stale, m_translucent);
  // Most entries leave the staleness as it was; comparing first spares the view a lookChanged for
  // an equal palette.
  if (colors == m_colors) {
    return;
  }
  m_colors = std::move(colors);
  Q_EMIT lookChanged();
}

} // namespace torvik

#pragma once

#include "widgets/WidgetBridge.h"
#include "widgets/core/TorvikWidgetEntry.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <memory>
#include <unicode/timezone.h>

namespace torvik::test {

/// One placed widget's view in an offscreen window, drawn from an entry.
class WidgetViewKit {
public:
  WidgetViewKit(WidgetKind kind, WidgetFamily family, WidgetScheme scheme = WidgetScheme::light);
  ~WidgetViewKit();

  /// Draws the entry, counting the age to `now` (the entry's date when unset).
  void show(const TorvikWidgetEntry& entry, std::optional<Date> now = std::nullopt);

  WidgetBridge& bridge() { return *m_bridge; }
  QQuickWindow& window() { return *m_window; }
  QQuickItem* view() const { return m_view; }
  /// The visible item of that name; fails the test when there is none.
  QQuickItem* item(const QString& objectName) const;
  /// Every visible item of that name, in the order of the tree.
  QList<QQuickItem*> items(const QString& objectName) const;
  /// A text item's text.
  QString text(const QString& objectName) const;

  /// Saves the window as "<name>-light.png" or "<name>-dark.png" in the screenshot folder.
  void saveShot(const QString& name);

private:
  QQmlEngine m_engine;
  std::unique_ptr<icu::TimeZone> m_zone;
  std::unique_ptr<WidgetBridge> m_bridge;
  std::unique_ptr<QQuickWindow> m_window;
  QQuickItem* m_view = nullptr;
  WidgetScheme m_scheme;
};

/// The visible items of that name under an item, in the order of the visual tree.
QList<QQuickItem*> visibleItemsNamed(QQuickItem* under, const QString& objectName);

/// Saves the window as "<name>.png" in the screenshot folder.
void saveWindowShot(QQuickWindow& window, const QString& name);

} // namespace torvik::test

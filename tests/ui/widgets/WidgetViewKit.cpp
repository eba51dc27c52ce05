/*
 * Loads the placed widget view into a transparent window of its own and lets tests feed it
 * entries, find its visible items by object name and save pictures. show() passes the entry to the
 * bridge and then draws a frame; lookups walk the visual tree afterwards. A view that fails to
 * load is reported by the constructor and leaves items() empty.
 */
#include "WidgetViewKit.h"

#include "ui/base/UiSetup.h"
#include "widgets/WidgetScene.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace torvik::test {
namespace {

// Depth first, an item before its children. A hidden item is skipped with everything below it, and
// `under` itself is not tested.
void collect(QQuickItem* under, const QString& objectName, QList<QQuickItem*>& found) {
  for (QQuickItem* child : under->childItems()) {
    if (!child->isVisible()) {
      continue;
    }
    if (child->objectName() == objectName) {
      found.append(child);
    }
    collect(child, objectName, found);
  }
}

QString widgetShotsFolder() {
  const QString overridden = qEnvironmentVariable("TORVIK_UI_SHOTS");
  return overridden.isEmpty() ? QStringLiteral(TORVIK_UI_SHOTS_DIR) : overridden;
}

} // namespace

// The zone is UTC so that clock times in the view don't depend on the machine. The checks are
// EXPECT because ASSERT returns a value from the function, which a constructor cannot do; the view
// may therefore be null later.
WidgetViewKit::WidgetViewKit(WidgetKind kind, WidgetFamily family, WidgetScheme scheme)
    : m_zone(icu::TimeZone::createTimeZone("UTC")), m_bridge(std::make_unique<WidgetBridge>(kind, family)),
      m_window(std::make_unique<QQuickWindow>()), m_scheme(scheme) {
  UiSetup::installInto(m_engine);
  m_bridge->setLook(scheme, false);
  m_window->setColor(Qt::transparent);
  m_view = WidgetScene::load(m_engine, *m_window, QStringLiteral("PlacedWidgetView"),
                             {{QStringLiteral("bridge"), QVariant::fromValue<QObject*>(m_bridge.get())},
                              {QStringLiteral("interactive"), false}});
  EXPECT_TRUE(m_view != nullptr);
  m_window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
}

// The window goes first, while the bridge and the engine the view was loaded with still exist.
WidgetViewKit::~WidgetViewKit() {
  m_window.reset();
}

void WidgetViewKit::show(const TorvikWidgetEntry& entry, std::optional<Date> now) {
  m_bridge->show(entry, now.value_or(entry.date), *m_zone);
  // Drawing a frame lays the positioners out, as the screen would.
  m_window->grabWindow();
}

QList<QQuickItem*> WidgetViewKit::items(const QString& objectName) const {
  return m_view != nullptr ? visibleItemsNamed(m_view, objectName) : QList<QQuickItem*>();
}

QList<QQuickItem*> visibleItemsNamed(QQuickItem* under, const QString& objectName) {
  QList<QQuickItem*> found;
  collect(under, objectName, found);
  return found;
}

QQuickItem* WidgetViewKit::item(const QString& objectName) const {
  const auto found = items(objectName);
  if (found.isEmpty()) {
    ADD_FAILURE() << "no visible item named " << objectName.toStdString();
    return nullptr;
  }
  return found.constFirst();
}

// A missing item gives an empty string, after item() has already failed the test.
QString WidgetViewKit::text(const QString& objectName) const {
  QQuickItem* found = item(objectName);
  return found != nullptr ? found->property("text").toString() : QString();
}

void WidgetViewKit::saveShot(const QString& name) {
  saveWindowShot(*m_window, name + (m_scheme == WidgetScheme::dark ? QStringLiteral("-dark")
                                                                   : QStringLiteral("-light")));
}

void saveWindowShot(QQuickWindow& window, const QString& name) {
  const QString folder = widgetShotsFolder();
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  EXPECT_TRUE(window.grabWindow().save(path)) << "cannot save " << path.toStdString();
}

} // namespace torvik::test

/*
 * Builds a QML view from a one-line document that names its type and hands it to a window, which
 * then shows it, owns it and takes its size.
 */
#include "widgets/WidgetScene.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace torvik::WidgetScene {

QQuickItem*
load(QQmlEngine& engine, QQuickWindow& window, const QString& type, const QVariantMap& properties) {
  QQmlComponent component(&engine);
  component.setData(QStringLiteral("import Torvik.Widgets\n%1 {}\n").arg(type).toUtf8(),
                    QUrl(QStringLiteral("qrc:/torvik-widgets/") + type + QStringLiteral(".qml")));
  QObject* created = component.createWithInitialProperties(properties);
  auto* item = qobject_cast<QQuickItem*>(created);
  if (item == nullptr) {
    qWarning("torvik-widgets: %s", qPrintable(component.errorString()));
    // Something may have been created that is not a QQuickItem; deleting null does nothing.
    delete created;
    return nullptr;
  }
  item->setParentItem(window.contentItem());
  item->setParent(&window);
  // Each side falls back by itself: a view of 0 x 90 with implicit size 160 x 120 becomes 160 x
  // 90.
  const QSizeF size(item->width() > 0 ? item->width() : item->implicitWidth(),
                    item->height() > 0 ? item->height() : item->implicitHeight());
  item->setSize(size);
  window.resize(size.toSize());
  return item;
}

} // namespace torvik::WidgetScene

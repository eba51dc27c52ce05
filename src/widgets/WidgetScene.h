#pragma once

#include <QString>
#include <QVariantMap>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

/// Puts a view of the widgets' QML module into a window of ours.
namespace torvik::WidgetScene {

/// Makes the view `type` with the initial properties, sized to its implicit size or the given
/// one, as the window's content; the window takes the window's size. None when the view cannot be
/// made (the error goes to the engine's warnings).
QQuickItem*
load(QQmlEngine& engine, QQuickWindow& window, const QString& type, const QVariantMap& properties);

} // namespace torvik::WidgetScene

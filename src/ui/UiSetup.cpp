/*
 * Sets the application font and gives a QML engine its import path and image provider, which the
 * engine then owns.
 */
#include "ui/UiSetup.h"

#include "ui/IconProvider.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QQmlEngine>

namespace torvik::UiSetup {

void configureApplication() {
  QGuiApplication::setFont(Theme::font(13));
}

void installInto(QQmlEngine& engine) {
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  engine.addImageProvider(IconProvider::kId, new IconProvider);
}

} // namespace torvik::UiSetup

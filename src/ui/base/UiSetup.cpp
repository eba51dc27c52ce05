#include "ui/base/UiSetup.h"

#include "ui/base/IconProvider.h"
#include "ui/base/Theme.h"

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

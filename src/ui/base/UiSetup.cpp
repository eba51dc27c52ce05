/*
 * Prepares the application and each QML engine for the views: fonts and accessibility once per
 * process, import path and icons per engine, and access to the appearance singleton from C++.
 */
#include "ui/base/UiSetup.h"

#include "ui/base/AccessibleElementInterface.h"
#include "ui/base/AccessibleEventFilter.h"
#include "ui/base/AccessibleMenuItemInterface.h"
#include "ui/base/Appearance.h"
#include "ui/base/IconProvider.h"
#include "ui/base/Theme.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

namespace torvik::UiSetup {

void configureApplication() {
  // `Theme::font` queries the font database, so the application object must exist by now.
  QGuiApplication::setFont(Theme::font(13));
  QAccessible::installFactory(&AccessibleElementInterface::factory);
  QAccessible::installFactory(&AccessibleMenuItemInterface::factory);
  AccessibleEventFilter::install();
}

void installInto(QQmlEngine& engine) {
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  // The engine takes ownership of the provider.
  engine.addImageProvider(IconProvider::kId, new IconProvider);
}

Appearance& appearance(QQmlEngine& engine) {
  // The engine makes the singleton when the module is first imported into it.
  QQmlComponent importer(&engine);
  importer.setData("import Torvik.Ui\nimport QtQml\nQtObject { property var a: Appearance }", QUrl());
  // This helper object goes at return, but the singleton stays with the engine, so the returned
  // reference is valid no longer than the engine.
  const std::unique_ptr<QObject> made(importer.create());
  return *engine.singletonInstance<Appearance*>(qmlTypeId("Torvik.Ui", 1, 0, "Appearance"));
}

} // namespace torvik::UiSetup

/*
 * Draws every widget sample to PNG files, once for each pairing of scheme and source. The bridges
 * come from the gallery's own list, and each is reused for all its pictures: look first, then
 * entry, then a new window and view to grab. The first failure ends the run with a message,
 * leaving the pictures already saved in the folder.
 */
#include "widgets/WidgetRenderer.h"

#include "ui/base/QtText.h"
#include "widgets/WidgetBridge.h"
#include "widgets/WidgetGallery.h"
#include "widgets/WidgetScene.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <array>
#include <utility>

namespace torvik::WidgetRenderer {

Expected<int, std::string> renderAll(QQmlEngine& engine,
                                     const std::filesystem::path& folder,
                                     const std::optional<TorvikWidgetSnapshot>& fromFile,
                                     const TorvikWidgetSnapshot& sample,
                                     Date now,
                                     const icu::TimeZone& zone) {
  const QString target = QtText::text(folder.string());
  // mkpath also succeeds when the folder already exists, so a repeated run overwrites pictures of
  // the same names.
  if (!QDir().mkpath(target)) {
    return Unexpected("cannot create the folder " + folder.string());
  }
  // With no snapshot from the file, the "file" entry equals the "empty" one and both pictures show
  // the same.
  const std::array<std::pair<const char*, TorvikWidgetEntry>, 3> sources = {{
      {"file", {now, fromFile}},
      {"sample", {now, sample}},
      {"empty", {now, std::nullopt}},
  }};
  const std::array<std::pair<const char*, WidgetScheme>, 2> schemes = {{
      {"light", WidgetScheme::light},
      {"dark", WidgetScheme::dark},
  }};
  int written = 0;
  for (const auto& bridge : WidgetGallery::sampleBridges()) {
    for (const auto& [schemeName, scheme] : schemes) {
      bridge->setLook(scheme, false);
      for (const auto& [sourceName, entry] : sources) {
        bridge->show(entry, now, zone);
        QQuickWindow window;
        window.setColor(Qt::transparent);
        QQuickItem* view =
            WidgetScene::load(engine, window, QStringLiteral("PlacedWidgetView"),
                              {{QStringLiteral("bridge"), QVariant::fromValue<QObject*>(bridge.get())},
                               {QStringLiteral("interactive"), false}});
        if (view == nullptr) {
          return Unexpected(std::string("the widget's view could not be made"));
        }
        window.show();
        // A small widget in the light scheme drawn from the sample ends in
        // "-small-light-sample.png". All four parts are needed to keep the names distinct.
        const QString name = QStringLiteral("%1-%2-%3-%4.png")
                                 .arg(bridge->kind(), bridge->family(), QString::fromLatin1(schemeName),
                                      QString::fromLatin1(sourceName));
        const QString path = target + QLatin1Char('/') + name;
        // The format follows from the ".png" ending. A failed grab gives a null image, which
        // save() also reports as false.
        if (!window.grabWindow().save(path)) {
          return Unexpected("cannot write " + path.toStdString());
        }
        ++written;
      }
    }
  }
  return written;
}

} // namespace torvik::WidgetRenderer

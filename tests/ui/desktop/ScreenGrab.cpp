// A helper of the desktop test: saves the X screen, or a part of it, as a PNG, and tells whether
// that part shows a colour of the palette (the tray icon's broken badge), or whether one point of
// it is darker than another (which segment of the light panel's tab control is selected).
//
//   torvik-screen-grab <out.png> [x y width height] [--expect-broken | --expect-not-broken]
//                      [--expect-darker x1 y1 x2 y2]   (points within the grabbed part)
//                      [--expect-dark x y]             (the point is darker than mid grey)
#include "ui/base/ThemeColors.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

namespace {

bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
         std::abs(a.blue() - b.blue()) < 24;
}

bool shows(const QImage& image, QColor color) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (near(image.pixelColor(x, y), color)) {
        return true;
      }
    }
  }
  return false;
}

} // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 2) {
    std::fputs(
        "usage: torvik-screen-grab <out.png> [x y width height] [--expect-broken|--expect-not-broken]\n"
        "                          [--expect-darker x1 y1 x2 y2] [--expect-dark x y]\n",
        stderr);
    return 2;
  }
  QRect area(0, 0, -1, -1);
  if (args.size() >= 6 && !args[2].startsWith(QStringLiteral("--"))) {
    area = QRect(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt());
  }
  const QImage image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
  if (image.isNull() || !image.save(args[1])) {
    std::fputs("torvik-screen-grab: could not grab or save\n", stderr);
    return 2;
  }
  if (const auto at = args.indexOf(QStringLiteral("--expect-darker")); at >= 0) {
    if (at + 4 >= args.size()) {
      std::fputs("torvik-screen-grab: --expect-darker needs two points\n", stderr);
      return 2;
    }
    const QPoint first(args[at + 1].toInt(), args[at + 2].toInt());
    const QPoint second(args[at + 3].toInt(), args[at + 4].toInt());
    if (!image.rect().contains(first) || !image.rect().contains(second)) {
      std::fputs("torvik-screen-grab: a point lies outside the grabbed part\n", stderr);
      return 2;
    }
    // A clear step, not the noise of antialiasing.
    return image.pixelColor(first).lightness() + 8 <= image.pixelColor(second).lightness() ? 0 : 1;
  }
  if (const auto at = args.indexOf(QStringLiteral("--expect-dark")); at >= 0) {
    const QPoint point(at + 2 < args.size() ? args[at + 1].toInt() : -1,
                       at + 2 < args.size() ? args[at + 2].toInt() : -1);
    if (!image.rect().contains(point)) {
      std::fputs("torvik-screen-grab: --expect-dark needs a point within the grabbed part\n", stderr);
      return 2;
    }
    return image.pixelColor(point).lightness() < 128 ? 0 : 1;
  }
  const bool broken =
      shows(image, torvik::ThemeColors::resolve(torvik::ColorScheme::Light, false).statusBroken) ||
      shows(image, torvik::ThemeColors::resolve(torvik::ColorScheme::Dark, false).statusBroken);
  if (args.contains(QStringLiteral("--expect-broken"))) {
    return broken ? 0 : 1;
  }
  if (args.contains(QStringLiteral("--expect-not-broken"))) {
    return broken ? 1 : 0;
  }
  return 0;
}

// A helper of the Wayland test: finds windows in a picture of the screen. Only the compositor knows
// where it put a window, so where torvik's windows stand is read off its picture.
//
//   torvik-shot-boxes <picture.png> <#rrggbb | corner>[,#rrggbb…]
//   torvik-shot-boxes <picture.png> colours <x> <y> <width> <height>
//   torvik-shot-boxes <picture.png> common <x> <y> <width> <height>
//
// The colour is the desktop's, which the compositor fills its background with; "corner" takes it
// from the picture's bottom left corner (where something lies over the whole desktop, dimming it).
// More colours after commas count as the desktop too (the compositor's own panel, which a window
// placed against it would otherwise run into).
// Prints the box "x y width height" of every connected area of other colours (a channel more than
// 2 away) at least 100 points tall, one a line, from the top left: the windows that stand apart,
// also those that the edge of the screen cuts. With "colours", prints how many colours the picture
// has inside that box (cut to the picture): one for a window that drew nothing, dozens for one
// that drew its views (their text alone is drawn in many shades). Exits with 2 on a usage error or
// a picture that cannot be read. With "common", prints the colour most of that box has ("#rrggbb"):
// a window's or a menu's background.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kMinimumHeight = 100;
constexpr int kTolerance = 2;

bool onWindow(QRgb pixel, const std::vector<QColor>& desktop) {
  return std::all_of(desktop.begin(), desktop.end(), [pixel](const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) > kTolerance ||
           std::abs(qGreen(pixel) - colour.green()) > kTolerance ||
           std::abs(qBlue(pixel) - colour.blue()) > kTolerance;
  });
}

/// The box of the area off the desktop that holds (x, y), every point of it marked as seen.
QRect area(const QImage& image, const std::vector<QColor>& desktop, int x, int y, std::vector<bool>& seen) {
  const int width = image.width();
  QRect box(x, y, 1, 1);
  std::vector<int> pending{y * width + x};
  seen[static_cast<size_t>(y * width + x)] = true;
  while (!pending.empty()) {
    const int at = pending.back();
    pending.pop_back();
    const int px = at % width;
    const int py = at / width;
    box = box.united(QRect(px, py, 1, 1));
    const int neighbours[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (const auto& [nx, ny] : neighbours) {
      if (nx < 0 || ny < 0 || nx >= width || ny >= image.height()) {
        continue;
      }
      const auto index = static_cast<size_t>(ny * width + nx);
      if (!seen[index] && onWindow(image.pixel(nx, ny), desktop)) {
        seen[index] = true;
        pending.push_back(ny * width + nx);
      }
    }
  }
  return box;
}

/// How many points of the picture inside the box `box` (x, y, width, height) have each colour.
QHash<QRgb, int> colourCounts(const QImage& image, char** box) {
  const QRect wanted = QRect(std::atoi(box[0]), std::atoi(box[1]), std::atoi(box[2]), std::atoi(box[3]))
                           .intersected(image.rect());
  QHash<QRgb, int> found;
  for (int y = wanted.top(); y <= wanted.bottom(); ++y) {
    for (int x = wanted.left(); x <= wanted.right(); ++x) {
      ++found[image.pixel(x, y)];
    }
  }
  return found;
}

int colours(const QImage& image, char** box) {
  std::printf("%lld\n", static_cast<long long>(colourCounts(image, box).size()));
  return 0;
}

int common(const QImage& image, char** box) {
  const QHash<QRgb, int> found = colourCounts(image, box);
  if (found.isEmpty()) {
    std::fputs("torvik-shot-boxes: the box lies outside the picture\n", stderr);
    return 2;
  }
  const auto most = std::max_element(found.begin(), found.end());
  std::printf("%s\n", qPrintable(QColor::fromRgb(most.key()).name()));
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const bool counting =
      argc == 7 && (std::strcmp(argv[2], "colours") == 0 || std::strcmp(argv[2], "common") == 0);
  if (argc != 3 && !counting) {
    std::fputs(
        "usage: torvik-shot-boxes <picture.png> <#rrggbb | corner>[,#rrggbb...] | colours|common x y w h\n",
        stderr);
    return 2;
  }
  const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  if (counting) {
    if (image.isNull()) {
      std::fputs("torvik-shot-boxes: cannot read the picture\n", stderr);
      return 2;
    }
    return std::strcmp(argv[2], "colours") == 0 ? colours(image, argv + 3) : common(image, argv + 3);
  }
  std::vector<QColor> desktop;
  for (const QString& colour : QString::fromLatin1(argv[2]).split(QLatin1Char(','))) {
    desktop.push_back(colour == QStringLiteral("corner") && !image.isNull()
                          ? QColor::fromRgb(image.pixel(0, image.height() - 1))
                          : QColor::fromString(colour));
  }
  if (image.isNull() ||
      std::any_of(desktop.begin(), desktop.end(), [](const QColor& colour) { return !colour.isValid(); })) {
    std::fputs("torvik-shot-boxes: cannot read the picture or the colour\n", stderr);
    return 2;
  }
  std::vector<bool> seen(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()), false);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (seen[static_cast<size_t>(y * image.width() + x)] || !onWindow(image.pixel(x, y), desktop)) {
        continue;
      }
      const QRect box = area(image, desktop, x, y, seen);
      if (box.height() >= kMinimumHeight) {
        std::printf("%d %d %d %d\n", box.x(), box.y(), box.width(), box.height());
      }
    }
  }
  return 0;
}

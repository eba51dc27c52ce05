/*
 * Builds a new font on each call from a family list, a weight and a size, and both builders leave
 * the size to `setPixelSize`, which picks whole pixels or fractional points.
 */
#include "ui/base/Theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace torvik {

Theme::Theme(QObject* parent) : QObject(parent) {}

QStringList Theme::uiFamilies() {
  return {QStringLiteral("Inter"), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
          QStringLiteral("sans-serif")};
}

void Theme::setPixelSize(QFont& font, qreal pixels) {
  // The tolerance absorbs rounding noise: 13 goes in as whole pixels, while 10.5 goes on to
  // points.
  if (std::abs(pixels - std::round(pixels)) < 0.001) {
    font.setPixelSize(static_cast<int>(std::round(pixels)));
    return;
  }
  // Text converts points to pixels with the primary screen's logical resolution.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
  // A point is 1/72 inch, so 10.5 pixels at 96 dpi become 7.875 points.
  font.setPointSizeF(pixels * 72.0 / dpi);
}

QFont Theme::font(qreal pixels, int weight, qreal letterSpacing) {
  QFont result;
  result.setFamilies(uiFamilies());
  result.setWeight(static_cast<QFont::Weight>(weight));
  if (letterSpacing != 0) {
    result.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  }
  setPixelSize(result, pixels);
  return result;
}

QFont Theme::monoFont(qreal pixels, int weight) {
  QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Replaces the whole family list, so the system's fixed font is named again at its head.
  result.setFamilies({result.family(), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  result.setWeight(static_cast<QFont::Weight>(weight));
  setPixelSize(result, pixels);
  return result;
}

} // namespace torvik

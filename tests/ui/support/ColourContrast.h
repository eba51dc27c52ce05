#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

namespace torvik::test {

/// The relative luminance of an opaque colour, as contrast is measured for text.
inline double luminance(const QColor& color) {
  const auto channel = [](double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

/// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black and white).
inline double contrast(const QColor& a, const QColor& b) {
  const double first = luminance(a) + 0.05;
  const double second = luminance(b) + 0.05;
  return std::max(first, second) / std::min(first, second);
}

/// `top`, with its alpha, drawn over the opaque `below`, as a compositor blends them.
inline QColor over(const QColor& top, const QColor& below) {
  const double alpha = top.alphaF();
  return QColor::fromRgbF(static_cast<float>(top.redF() * alpha + below.redF() * (1 - alpha)),
                          static_cast<float>(top.greenF() * alpha + below.greenF() * (1 - alpha)),
                          static_cast<float>(top.blueF() * alpha + below.blueF() * (1 - alpha)));
}

} // namespace torvik::test

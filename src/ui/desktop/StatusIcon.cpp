/*
 * Turns an overall state and a waiting ask into the tray picture and its spoken text. The state is
 * first reduced to a badge kind, which image() paints and icon() repeats at three pixel densities;
 * the text is built from the state itself. Drawing coordinates are in points on the 22 × 18
 * canvas, whatever the density. The order of painting matters: glyph, then erased margins, then
 * the marks that sit in them.
 */
#include "ui/desktop/StatusIcon.h"

#include "ui/base/ThemeColors.h"

#include <QPainter>
#include <cmath>

namespace torvik::StatusIconView {
namespace {

constexpr QPointF kBadgeCentre{17.5, 14};

/// The server-rack glyph: three stacked rounded units with a light on each, 18 × 18 points.
QPainterPath glyphPath() {
  QPainterPath path;
  // Odd-even filling turns the light and the slot, which lie inside the unit's rectangle, into
  // holes. The tops come to 2.5, 7.1 and 11.7, leaving 0.8 points between units.
  path.setFillRule(Qt::OddEvenFill);
  for (int unit = 0; unit < 3; ++unit) {
    const qreal top = 2.5 + unit * 4.6;
    path.addRoundedRect(QRectF(2, top, 14, 3.8), 1.2, 1.2);
    path.addEllipse(QPointF(4.6, top + 1.9), 0.8, 0.8);
    path.addRect(QRectF(7.2, top + 1.45, 6.2, 0.9));
  }
  return path;
}

} // namespace

StatusBadgeKind badge(AggregateState aggregate) {
  switch (aggregate) {
  case AggregateState::allHealthy:
    return StatusBadgeKind::none;
  case AggregateState::attention:
  case AggregateState::degradedOrUnknown:
    return StatusBadgeKind::ring;
  case AggregateState::broken:
    return StatusBadgeKind::diamond;
  }
  return StatusBadgeKind::none;
}

QString accessibilityLabel(AggregateState aggregate, bool asksYou) {
  QString label;
  switch (aggregate) {
  case AggregateState::allHealthy:
    label = QStringLiteral("torvik: all servers fine");
    break;
  case AggregateState::attention:
    label = QStringLiteral("torvik: a server is set up differently across agents");
    break;
  case AggregateState::degradedOrUnknown:
    label = QStringLiteral("torvik: some servers are slow, need sign-in or are still being checked");
    break;
  case AggregateState::broken:
    label = QStringLiteral("torvik: some servers are broken");
    break;
  }
  if (asksYou) {
    label += QStringLiteral(", and an agent asks you something");
  }
  return label;
}

QPainterPath badgePath(StatusBadgeKind kind, qreal grow) {
  QPainterPath path;
  if (kind == StatusBadgeKind::diamond) {
    // An edge of the diamond lies h / √2 from the centre, so scaling grow by √2 moves each edge
    // out by grow points: from 3 at 0 to 4.5 at 1.5.
    const qreal h = grow * 1.4142135623730951 + 4.242640687119286;
    path.moveTo(kBadgeCentre.x(), kBadgeCentre.y() - h);
    path.lineTo(kBadgeCentre.x() + h, kBadgeCentre.y());
    path.lineTo(kBadgeCentre.x(), kBadgeCentre.y() + h);
    path.lineTo(kBadgeCentre.x() - h, kBadgeCentre.y());
    path.closeSubpath();
  } else {
    const qreal r = 3.5 + grow;
    path.addEllipse(QRectF(kBadgeCentre.x() - r, kBadgeCentre.y() - r, 2 * r, 2 * r));
  }
  return path;
}

QImage image(StatusBadgeKind kind, bool asksYou, ColorScheme scheme, qreal devicePixelRatio) {
  // Whole pixels are needed: at a ratio of 1.25, 27.5 × 22.5 becomes 28 × 23.
  const QSize pixels(std::lround(kSize.width() * devicePixelRatio),
                     std::lround(kSize.height() * devicePixelRatio));
  QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(devicePixelRatio);
  canvas.fill(Qt::transparent);
  const ThemeColors colors = ThemeColors::resolve(scheme, false);
  const QColor label = SystemColors::label(scheme);

  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(glyphPath(), label);

  // Cut clear margins into the glyph around the badge and the dot, so both read on their own.
  painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  if (kind != StatusBadgeKind::none) {
    // This mode erases by the source's alpha, so black matters only for being opaque.
    painter.fillPath(badgePath(kind, 1.5), Qt::black);
  }
  if (asksYou) {
    QPainterPath margin;
    // Radius 4.25 around a dot of 2.75 leaves the same 1.5 points as the badge's margin.
    margin.addEllipse(QRectF(14.25, -0.75, 8.5, 8.5));
    painter.fillPath(margin, Qt::black);
  }
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (asksYou) {
    QPainterPath dot;
    dot.addEllipse(QRectF(15.75, 0.75, 5.5, 5.5));
    painter.fillPath(dot, label);
  }
  if (kind == StatusBadgeKind::ring) {
    painter.setPen(QPen(colors.statusDegraded, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles this circle: radius 2.5 plus half the width of 2 reaches 3.5, the radius
    // badgePath() gives at grow 0.
    painter.drawEllipse(QRectF(15, 11.5, 5, 5));
  } else if (kind == StatusBadgeKind::diamond) {
    painter.fillPath(badgePath(kind, 0), colors.statusBroken);
  }
  painter.end();
  return canvas;
}

QIcon icon(StatusBadgeKind kind, bool asksYou, ColorScheme scheme) {
  QIcon result;
  for (const qreal ratio : {1.0, 2.0, 3.0}) {
    result.addPixmap(QPixmap::fromImage(image(kind, asksYou, scheme, ratio)));
  }
  return result;
}

} // namespace torvik::StatusIconView

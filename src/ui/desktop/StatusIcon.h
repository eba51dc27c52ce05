#pragma once

#include "model/AggregateState.h"
#include "ui/base/ColorScheme.h"

#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QString>

namespace torvik {

/// The mark drawn at the bottom right of the tray glyph.
enum class StatusBadgeKind { none, ring, diamond };

/// The tray icon: the overall state and waiting asks turned into a small picture with a spoken
/// description. A pure function of its inputs; nothing is cached.
namespace StatusIconView {

/// The icon's logical size in points: 22 × 18 (the glyph fills the left 18 × 18).
inline constexpr QSize kSize{22, 18};

/// The badge of an overall state: none when all is fine, a ring for attention and for slow or
/// unchecked servers, a diamond for broken ones.
StatusBadgeKind badge(AggregateState aggregate);

/// "torvik: all servers fine" and its siblings, followed by ", and an agent asks you something"
/// when an ask waits.
QString accessibilityLabel(AggregateState aggregate, bool asksYou);

/// The icon drawn for a scheme at a device pixel ratio: the glyph in the scheme's label colour,
/// a clear margin cut around the badge and the ask dot, the ring in the degraded colour or the
/// diamond in the broken colour, and the dot in the label colour.
QImage image(StatusBadgeKind badge, bool asksYou, ColorScheme scheme, qreal devicePixelRatio = 1);

/// The icon at 1×, 2× and 3×, for the tray host to pick from.
QIcon icon(StatusBadgeKind badge, bool asksYou, ColorScheme scheme);

/// The badge's outline, enlarged by `grow` points, centred on (17.5, 14).
QPainterPath badgePath(StatusBadgeKind badge, qreal grow);

} // namespace StatusIconView
} // namespace torvik

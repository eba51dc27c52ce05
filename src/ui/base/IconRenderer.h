#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <optional>
#include <variant>

namespace torvik {

/// A decoded icon, before it is drawn at a size: SVG text (drawn from its vectors at every
/// size) or a raster image.
using IconSource = std::variant<QByteArray, QImage>;

/// How an icon is drawn into its square.
struct IconStyle {
  std::optional<QColor> tint; ///< template drawing: every pixel keeps its coverage, in this colour
  qreal box = 1.0;            ///< share of the square's side that the picture fits into, centred
  /// A round hole punched through the picture (for a badge laid over it), in units of the
  /// square's side: centre x, centre y and radius.
  std::optional<std::pair<QPointF, qreal>> cut;
};

/// Draws icons from their sources into transparent images of an exact pixel size, so they stay
/// crisp at every scale. Safe to call from any thread.
namespace IconRenderer {

/// The source drawn into a `size` image: fitted by aspect into the box, tinted, cut.
/// A null image when the source cannot be drawn.
QImage render(const IconSource& source, QSize size, const IconStyle& style);

/// Reads an SVG source; nothing when the bytes are not a drawable SVG.
std::optional<IconSource> svg(const QByteArray& bytes);

/// Decodes a PNG with limits on memory; nothing when it is not one or is too large.
std::optional<IconSource> png(const QByteArray& bytes);

/// Draws the first page of a PDF into a raster of at most `side` pixels; nothing when the bytes
/// are not a readable PDF.
std::optional<IconSource> pdf(const QByteArray& bytes, int side);

} // namespace IconRenderer

} // namespace torvik

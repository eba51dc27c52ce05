/*
 * Reads icon bytes into an IconSource and draws such a source at an exact pixel size. SVG text is
 * only checked on reading and is parsed again at each draw, while PNG and PDF become premultiplied
 * rasters that are scaled when drawn. Drawing starts from a transparent image and lays down the
 * picture, then the tint, then the hole. The functions share no state, and the readers give
 * nothing for bytes they cannot use.
 */
#include "ui/base/IconRenderer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QSvgRenderer>

namespace torvik::IconRenderer {

namespace {

// A decoded raster may take at most this much memory; bigger pictures are refused before
// they are decoded.
constexpr int kMaxRasterMegabytes = 64;
// A picture within this side can still be over the memory limit: 8192 by 8192 at 4 bytes a pixel
// takes 256 MB, so the reader refuses it.
constexpr int kMaxRasterSide = 8192;

// Centres the picture in the image at the largest size the box allows. A 200 by 100 picture in a
// 64 by 64 image with box 0.5 has an area of 32 by 32, becomes 32 by 16 and starts at (16, 24).
QRectF fitted(QSizeF natural, QSize size, qreal box) {
  const QSizeF area(size.width() * box, size.height() * box);
  // An empty size has no aspect ratio to keep, so the picture takes the whole area.
  if (natural.isEmpty()) {
    natural = area;
  }
  const QSizeF scaled = natural.scaled(area, Qt::KeepAspectRatio);
  return {(size.width() - scaled.width()) / 2.0, (size.height() - scaled.height()) / 2.0, scaled.width(),
          scaled.height()};
}

} // namespace

std::optional<IconSource> svg(const QByteArray& bytes) {
  QSvgRenderer renderer(bytes);
  if (!renderer.isValid()) {
    return std::nullopt;
  }
  return IconSource(bytes);
}

std::optional<IconSource> png(const QByteArray& bytes) {
  QBuffer buffer;
  // The data must be set before the buffer is opened, since QBuffer ignores setData while it is
  // open.
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  // With detection off, bytes of another format are refused instead of going to whichever plugin
  // knows them.
  reader.setAutoDetectImageFormat(false);
  reader.setAllocationLimit(kMaxRasterMegabytes);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxRasterSide || size.height() > kMaxRasterSide) {
    return std::nullopt;
  }
  QImage image = reader.read();
  if (image.isNull()) {
    return std::nullopt;
  }
  return IconSource(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

std::optional<IconSource> pdf(const QByteArray& bytes, int side) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  // The document reads from the buffer while it renders, so it is declared after the buffer and
  // destroyed before it.
  QPdfDocument document;
  document.load(&buffer);
  if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
    return std::nullopt;
  }
  const QSizeF page = document.pagePointSize(0);
  if (page.isEmpty()) {
    return std::nullopt;
  }
  // A 595 by 842 page with side 64 gives 45 by 64. The lower bound of 1 keeps a very long, thin
  // page from rounding to a side of 0.
  const QSize size = page.scaled(QSizeF(side, side), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
  QImage image = document.render(0, size);
  if (image.isNull()) {
    return std::nullopt;
  }
  return IconSource(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

QImage render(const IconSource& source, QSize size, const IconStyle& style) {
  if (size.isEmpty()) {
    return {};
  }
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory, and the tint below relies on zero alpha wherever the
  // picture does not reach.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  if (const auto* bytes = std::get_if<QByteArray>(&source)) {
    QSvgRenderer renderer(*bytes);
    if (!renderer.isValid()) {
      return {};
    }
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter, fitted(renderer.viewBoxF().size(), size, style.box));
  } else {
    const QImage& raster = std::get<QImage>(source);
    if (raster.isNull()) {
      return {};
    }
    painter.drawImage(fitted(raster.size(), size, style.box), raster);
  }
  if (style.tint) {
    // Keep each pixel's coverage and replace its colour: a template icon in one colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), *style.tint);
  }
  if (style.cut) {
    const auto& [centre, radius] = *style.cut;
    // Clear erases what the brush covers, whatever its colour. A cut of (0.75, 0.75, 0.25) in a 64
    // pixel square erases a circle of radius 16 around (48, 48).
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(centre.x() * size.width(), centre.y() * size.height()), radius * size.width(),
                        radius * size.height());
  }
  // Painting ends here so that the painter no longer holds the image when it is handed out.
  painter.end();
  return image;
}

} // namespace torvik::IconRenderer

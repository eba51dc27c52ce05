/*
 * Answers image requests by splitting the id into a kind, a name and a style query, finding the
 * source that the kind calls for, and passing it to IconRenderer with the style. Symbols and logos
 * come from SVG resources, user files from the cache that the provider holds for all its requests.
 * The style is read before the source is chosen, because the fallback glyph overrides its box. A
 * source that is missing or cannot be drawn ends as a transparent image.
 */
#include "ui/base/IconProvider.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

namespace torvik {

namespace {

constexpr int kDefaultSide = 64;

std::optional<IconSource> resourceSvg(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  return IconRenderer::svg(file.readAll());
}

// Each key is read on its own, and a value that does not parse or is out of range leaves that part
// of the style at its default: "box=0.8" is taken, while "box=1.5" and "box=0" keep 1.0.
IconStyle styleFrom(const QUrlQuery& query) {
  IconStyle style;
  if (query.hasQueryItem(QStringLiteral("tint"))) {
    // The '#' travels as %23, so the value is fully decoded to give QColor the "#AARRGGBB" form it
    // reads.
    const QColor tint(query.queryItemValue(QStringLiteral("tint"), QUrl::FullyDecoded));
    if (tint.isValid()) {
      style.tint = tint;
    }
  }
  bool ok = false;
  const qreal box = query.queryItemValue(QStringLiteral("box")).toDouble(&ok);
  if (ok && box > 0 && box <= 1) {
    style.box = box;
  }
  const QStringList cut = query.queryItemValue(QStringLiteral("cut")).split(QLatin1Char(','));
  if (cut.size() == 3) {
    bool okX = false;
    bool okY = false;
    bool okR = false;
    const qreal x = cut[0].toDouble(&okX);
    const qreal y = cut[1].toDouble(&okY);
    const qreal r = cut[2].toDouble(&okR);
    if (okX && okY && okR && r > 0) {
      style.cut = std::make_pair(QPointF(x, y), r);
    }
  }
  return style;
}

} // namespace

IconProvider::IconProvider()
    : QQuickImageProvider(QQuickImageProvider::Image), m_files(std::make_shared<OwnIconCache>()) {}

QString IconProvider::symbolPath(const QString& name) {
  return QStringLiteral(":/qt/qml/Torvik/Ui/icons/symbols/") + name + QStringLiteral(".svg");
}

QString IconProvider::assetPath(const QString& name) {
  return QStringLiteral(":/qt/qml/Torvik/Ui/icons/logos/") + name + QStringLiteral(".svg");
}

QImage IconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  // For "symbol/star?box=0.8" the kind is "symbol", the name "star" and the query "box=0.8". Both
  // splits come before the name is decoded, so a '?' or '/' written in percent form stays part of
  // the name.
  const qsizetype mark = id.indexOf(QLatin1Char('?'));
  const QString path = mark < 0 ? id : id.left(mark);
  const QUrlQuery query(mark < 0 ? QString() : id.mid(mark + 1));
  const qsizetype slash = path.indexOf(QLatin1Char('/'));
  const QString kind = slash < 0 ? path : path.left(slash);
  const QString name = slash < 0 ? QString() : QUrl::fromPercentEncoding(path.mid(slash + 1).toUtf8());

  QSize side = requestedSize;
  if (side.width() <= 0 && side.height() <= 0) {
    side = QSize(kDefaultSide, kDefaultSide);
  } else if (side.width() <= 0 || side.height() <= 0) {
    // With one side given, the other follows it: a request of 32 by 0 draws a square of 32.
    const int length = qMax(side.width(), side.height());
    side = QSize(length, length);
  }
  IconStyle style = styleFrom(query);

  std::optional<IconSource> source;
  if (kind == QStringLiteral("symbol")) {
    source = resourceSvg(symbolPath(name));
  } else if (kind == QStringLiteral("asset")) {
    source = resourceSvg(assetPath(name));
  } else if (kind == QStringLiteral("file")) {
    source = m_files->source(name);
  }
  // A symbol or asset without a picture gets no glyph and stays blank. The glyph still takes the
  // tint and the cut of the request.
  if (!source && (kind == QStringLiteral("file") || kind == QStringLiteral("fallback"))) {
    // The application's glyph stands in, filling the whole square.
    source = resourceSvg(assetPath(QStringLiteral("torvik-glyph")));
    style.box = 1.0;
  }
  QImage image = source ? IconRenderer::render(*source, side, style) : QImage();
  if (image.isNull()) {
    // An unknown name draws nothing rather than failing the item.
    image = QImage(side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
  }
  if (size != nullptr) {
    *size = image.size();
  }
  return image;
}

} // namespace torvik

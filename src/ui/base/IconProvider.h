#pragma once

#include "ui/base/OwnIconCache.h"

#include <QQuickImageProvider>
#include <memory>

namespace torvik {

/// The one image provider of the views: "image://torvik/<kind>/<name>?<style>".
///
/// Kinds: `symbol` (a symbol name of the design, drawn from its vendored SVG), `asset` (a logo
/// such as "server-github" or "agent-cursor"), `file` (a user icon file; its percent-encoded
/// path) and `fallback` (the application's own glyph). Style keys: `tint` (#AARRGGBB: drawn as
/// a single-colour template), `box` (share of the side the picture fits into), `cut` ("x,y,r":
/// a round hole for a badge, in units of the side). Every icon is drawn from its source at the
/// requested pixel size, so it is never scaled up blurry. A user file that cannot be used gives
/// the fallback glyph, filling the whole square.
class IconProvider final : public QQuickImageProvider {
public:
  static inline const QString kId = QStringLiteral("torvik");

  IconProvider();

  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  /// The resource path of a vendored symbol or asset SVG.
  static QString symbolPath(const QString& name);
  static QString assetPath(const QString& name);

private:
  std::shared_ptr<OwnIconCache> m_files;
};

} // namespace torvik

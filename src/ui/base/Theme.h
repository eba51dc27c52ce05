#pragma once

#include "ui/base/ThemeColors.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace torvik {

/// The shared fonts and the one accent colour of the views (`Theme.body`, `Theme.font(10.5)`).
///
/// The desktop's system font of the design is Inter, with the desktop's sans-serif as fallback.
/// Sizes are in logical pixels; sizes with a fraction (10.5, 12.5) are kept exact by giving the
/// font its point size for the screen's logical resolution, since pixel sizes are whole numbers.
class Theme final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QFont body READ body CONSTANT)
  Q_PROPERTY(QFont caption READ caption CONSTANT)
  Q_PROPERTY(QFont mono READ mono CONSTANT)
  Q_PROPERTY(QColor claudeOrange READ claudeOrange CONSTANT)

public:
  explicit Theme(QObject* parent = nullptr);

  /// The user-interface font at `pixels` logical pixels, the given weight (QFont::Weight) and
  /// extra space between letters in logical pixels.
  Q_INVOKABLE static QFont font(qreal pixels, int weight = QFont::Normal, qreal letterSpacing = 0);
  /// The monospaced font at `pixels` logical pixels.
  Q_INVOKABLE static QFont monoFont(qreal pixels, int weight = QFont::Normal);

  /// The palette of a scheme, for views that need one other than the one handed to them.
  Q_INVOKABLE static torvik::ThemeColors colors(torvik::ColorScheme scheme, bool forGlass) {
    return ThemeColors::resolve(scheme, forGlass);
  }

  /// Font of rows and empty states: 13.
  static QFont body() { return font(13); }
  /// Small text across the panel: 11.
  static QFont caption() { return font(11); }
  /// Config paths: monospaced 11.
  static QFont mono() { return monoFont(11); }
  static QColor claudeOrange() { return QColor::fromRgbF(186 / 255.0, 91 / 255.0, 60 / 255.0); }

  /// The families tried in order for user-interface text.
  static QStringList uiFamilies();
  /// Gives `font` the size of `pixels` logical pixels, fractions included.
  static void setPixelSize(QFont& font, qreal pixels);
};

} // namespace torvik

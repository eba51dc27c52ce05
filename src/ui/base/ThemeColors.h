#pragma once

#include "ui/base/ColorScheme.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace torvik {

/// The palette every view draws with: 19 named colour roles for one scheme, and `surface`, the
/// opaque fill of what must be read over other content.
///
/// The platform colours the roles were chosen from (window background, label colours, fills)
/// are fixed here at their well-known default light and dark values, so the panel looks the
/// same on every desktop. QML passes the palette down as a value in a `theme` property.
class ThemeColors {
  Q_GADGET
  QML_VALUE_TYPE(themeColors)
  Q_PROPERTY(QColor background MEMBER background CONSTANT)
  Q_PROPERTY(QColor elevated MEMBER elevated CONSTANT)
  Q_PROPERTY(QColor divider MEMBER divider CONSTANT)
  Q_PROPERTY(QColor textPrimary MEMBER textPrimary CONSTANT)
  Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
  Q_PROPERTY(QColor textTertiary MEMBER textTertiary CONSTANT)
  Q_PROPERTY(QColor textDim MEMBER textDim CONSTANT)
  Q_PROPERTY(QColor statusHealthy MEMBER statusHealthy CONSTANT)
  Q_PROPERTY(QColor statusDegraded MEMBER statusDegraded CONSTANT)
  Q_PROPERTY(QColor statusBroken MEMBER statusBroken CONSTANT)
  Q_PROPERTY(QColor warnText MEMBER warnText CONSTANT)
  Q_PROPERTY(QColor badText MEMBER badText CONSTANT)
  Q_PROPERTY(QColor goodText MEMBER goodText CONSTANT)
  Q_PROPERTY(QColor rowHighlight MEMBER rowHighlight CONSTANT)
  Q_PROPERTY(QColor chromeFill MEMBER chromeFill CONSTANT)
  Q_PROPERTY(QColor rowSelected MEMBER rowSelected CONSTANT)
  Q_PROPERTY(QColor fieldFill MEMBER fieldFill CONSTANT)
  Q_PROPERTY(QColor selectedFill MEMBER selectedFill CONSTANT)
  Q_PROPERTY(QColor controlStroke MEMBER controlStroke CONSTANT)
  Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
  Q_PROPERTY(bool isDark MEMBER isDark CONSTANT)

public:
  /// The light palette.
  ThemeColors();

  /// The palette of a scheme; the glass variant changes three fills of the dark scheme only.
  static ThemeColors resolve(ColorScheme scheme, bool forGlass);

  QColor background;     ///< solid panel fill
  QColor elevated;       ///< raised surface
  QColor divider;        ///< separator lines
  QColor textPrimary;    ///< main text
  QColor textSecondary;  ///< secondary text, unselected labels, icons
  QColor textTertiary;   ///< captions, tile titles, notes
  QColor textDim;        ///< faintest text
  QColor statusHealthy;  ///< healthy state
  QColor statusDegraded; ///< degraded state, attention
  QColor statusBroken;   ///< broken state
  QColor warnText;       ///< warning text
  QColor badText;        ///< error text
  QColor goodText;       ///< success text
  QColor rowHighlight;   ///< hovered row or button
  QColor chromeFill;     ///< fill behind chrome
  QColor rowSelected;    ///< selected row
  QColor fieldFill;      ///< fields and control tracks
  QColor selectedFill;   ///< selected segment or button
  QColor controlStroke;  ///< outlines of controls and tiles
  /// What must be read over other content (dialogs, sheets, tips): `elevated` laid on
  /// `background`, opaque in every scheme, since `elevated` lets what lies behind show through
  /// in the light one.
  QColor surface;
  bool isDark = false; ///< built for the dark scheme (for the image provider's tints and shots)

  bool operator==(const ThemeColors&) const = default;
};

/// The fixed values of the platform colours the light palette is made of.
namespace SystemColors {
QColor windowBackground(ColorScheme scheme);
QColor label(ColorScheme scheme);
QColor secondaryLabel(ColorScheme scheme);
QColor tertiaryLabel(ColorScheme scheme);
QColor quaternaryLabel(ColorScheme scheme);
QColor separator(ColorScheme scheme);
QColor systemFill(ColorScheme scheme);
QColor secondarySystemFill(ColorScheme scheme);
} // namespace SystemColors

} // namespace torvik

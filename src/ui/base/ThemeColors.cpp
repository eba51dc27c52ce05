/*
 * Fills the palettes from fixed numbers, without asking the desktop for its colours. The default
 * constructor builds the light palette, and `resolve` starts from that and overwrites each colour
 * for the dark one. Translucent colours are black or white with an alpha, so they tint what lies
 * beneath, and `surface` is mixed last from two colours already set.
 */
#include "ui/base/ThemeColors.h"

namespace torvik {

namespace {

QColor srgb(int red, int green, int blue) {
  return QColor::fromRgbF(red / 255.0, green / 255.0, blue / 255.0);
}

QColor black(double opacity) {
  return QColor::fromRgbF(0, 0, 0, opacity);
}

QColor white(double opacity) {
  return QColor::fromRgbF(1, 1, 1, opacity);
}

// Scales the alpha the colour already has instead of replacing it: 0.1 at opacity 0.5 ends at
// 0.05.
QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

QColor byScheme(ColorScheme scheme, QColor light, QColor dark) {
  return scheme == ColorScheme::Dark ? dark : light;
}

/// `over` laid on the opaque `under`: the colour the eye sees, opaque.
QColor laidOn(const QColor& over, const QColor& under) {
  // Weights each channel by the alpha of `over` and ignores the alpha of `under`. In the light
  // palette, black at 0.05 over 236 gives about 224.
  const qreal a = over.alphaF();
  return QColor::fromRgbF(over.redF() * a + under.redF() * (1 - a),
                          over.greenF() * a + under.greenF() * (1 - a),
                          over.blueF() * a + under.blueF() * (1 - a));
}

} // namespace

// The default values of the desktop colours that the light palette names.
namespace SystemColors {
QColor windowBackground(ColorScheme scheme) {
  return byScheme(scheme, srgb(236, 236, 236), srgb(50, 50, 50));
}
QColor label(ColorScheme scheme) {
  return byScheme(scheme, black(0.85), white(0.85));
}
QColor secondaryLabel(ColorScheme scheme) {
  return byScheme(scheme, black(0.5), white(0.55));
}
QColor tertiaryLabel(ColorScheme scheme) {
  return byScheme(scheme, black(0.26), white(0.25));
}
QColor quaternaryLabel(ColorScheme scheme) {
  return byScheme(scheme, black(0.1), white(0.1));
}
QColor separator(ColorScheme scheme) {
  return byScheme(scheme, black(0.1), white(0.1));
}
QColor systemFill(ColorScheme scheme) {
  return byScheme(scheme, black(0.1), white(0.1));
}
QColor secondarySystemFill(ColorScheme scheme) {
  return byScheme(scheme, black(0.08), white(0.08));
}
} // namespace SystemColors

ThemeColors::ThemeColors() {
  constexpr auto light = ColorScheme::Light;
  background = SystemColors::windowBackground(light);
  elevated = withOpacity(SystemColors::quaternaryLabel(light), 0.5);
  divider = SystemColors::separator(light);
  textPrimary = SystemColors::label(light);
  // Stronger than the 0.5 black of `secondaryLabel`, which only the dark palette takes over
  // unchanged.
  textSecondary = black(0.62);
  textTertiary = black(0.56);
  textDim = black(0.42);
  statusHealthy = srgb(61, 139, 85);
  statusDegraded = srgb(184, 134, 11);
  statusBroken = srgb(181, 69, 69);
  // In the light scheme the three message colours stay neutral.
  warnText = black(0.62);
  badText = black(0.62);
  goodText = black(0.62);
  rowHighlight = black(0.05);
  chromeFill = Qt::transparent;
  rowSelected = black(0.08);
  fieldFill = SystemColors::secondarySystemFill(light);
  selectedFill = SystemColors::systemFill(light);
  // The two opacities multiply: 0.26 times 0.55 leaves black at about 0.14.
  controlStroke = withOpacity(SystemColors::tertiaryLabel(light), 0.55);
  // Needs `elevated` and `background` set above. It holds the mixed result, so changing either of
  // them later does not update it.
  surface = laidOn(elevated, background);
}

ThemeColors ThemeColors::resolve(ColorScheme scheme, bool forGlass) {
  // Returns before `forGlass` is looked at, so both light variants are equal.
  if (scheme == ColorScheme::Light) {
    return ThemeColors();
  }
  constexpr auto dark = ColorScheme::Dark;
  // Starts out with the light values, so a colour added to the constructor but not set below would
  // show its light value in the dark scheme.
  ThemeColors colors;
  colors.isDark = true;
  colors.background = srgb(43, 43, 48);
  colors.elevated = srgb(61, 61, 69);
  colors.divider = white(0.07);
  colors.textPrimary = SystemColors::label(dark);
  colors.textSecondary = SystemColors::secondaryLabel(dark);
  colors.textTertiary = white(0.56);
  colors.textDim = white(0.42);
  colors.statusHealthy = srgb(147, 201, 166);
  colors.statusDegraded = srgb(220, 194, 122);
  colors.statusBroken = srgb(223, 156, 156);
  // Copies of the status colours, which must therefore be assigned first.
  colors.warnText = colors.statusDegraded;
  colors.badText = colors.statusBroken;
  colors.goodText = colors.statusHealthy;
  colors.rowHighlight = white(0.06);
  // On glass the chrome draws nothing of its own, and the two fills below turn to translucent
  // white; otherwise all three are opaque.
  colors.chromeFill = forGlass ? QColor(Qt::transparent) : srgb(50, 50, 56);
  colors.rowSelected = white(0.09);
  colors.fieldFill = forGlass ? white(0.08) : srgb(50, 50, 56);
  colors.selectedFill = forGlass ? white(0.16) : srgb(61, 61, 69);
  colors.controlStroke = white(0.10);
  // Mixed again because the constructor's value came from the light colours. The dark `elevated`
  // is opaque, so the result equals it.
  colors.surface = laidOn(colors.elevated, colors.background);
  return colors;
}

} // namespace torvik

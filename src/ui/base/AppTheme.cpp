/*
 * Converts between the theme choice and its stored text, and derives from it the scheme and
 * palette to draw with. Resolution runs in one chain: a forced scheme wins, otherwise the caller's
 * fallback is used, and the palette is built from the result.
 */
#include "ui/base/AppTheme.h"

namespace torvik {

std::string_view rawValue(AppTheme theme) {
  switch (theme) {
  case AppTheme::system:
    return "system";
  case AppTheme::dark:
    return "dark";
  case AppTheme::light:
    return "light";
  case AppTheme::glass:
    return "glass";
  }
  // Reached only by a value outside the enumeration.
  return "system";
}

std::optional<AppTheme> appThemeFromRaw(std::string_view raw) {
  for (const AppTheme theme : kAllAppThemes) {
    if (rawValue(theme) == raw) {
      return theme;
    }
  }
  return std::nullopt;
}

AppTheme appThemeOrSystem(std::string_view raw) {
  return appThemeFromRaw(raw).value_or(AppTheme::system);
}

std::optional<ColorScheme> preferredScheme(AppTheme theme) {
  switch (theme) {
  case AppTheme::dark:
    return ColorScheme::Dark;
  case AppTheme::light:
    return ColorScheme::Light;
  case AppTheme::system:
  case AppTheme::glass:
    break;
  }
  return std::nullopt;
}

ColorScheme resolvedScheme(AppTheme theme, ColorScheme systemFallback) {
  return preferredScheme(theme).value_or(systemFallback);
}

ThemeColors resolvedColors(AppTheme theme, ColorScheme systemFallback) {
  // With `glass` over a dark desktop, this resolves the dark palette in its glass variant.
  return ThemeColors::resolve(resolvedScheme(theme, systemFallback), theme == AppTheme::glass);
}

} // namespace torvik

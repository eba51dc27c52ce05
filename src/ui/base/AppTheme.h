#pragma once

#include "ui/base/ColorScheme.h"
#include "ui/base/ThemeColors.h"

#include <array>
#include <optional>
#include <string_view>

namespace torvik {

/// The user's appearance choice, stored as its raw value under "appTheme".
enum class AppTheme { system, dark, light, glass };

inline constexpr std::array<AppTheme, 4> kAllAppThemes = {AppTheme::system, AppTheme::dark, AppTheme::light,
                                                          AppTheme::glass};

/// "system", "dark", "light" or "glass".
std::string_view rawValue(AppTheme theme);
/// Exactly one of the four raw values (letter case included); anything else gives nothing.
std::optional<AppTheme> appThemeFromRaw(std::string_view raw);
/// The stored text as a theme, `system` for a text that names none.
AppTheme appThemeOrSystem(std::string_view raw);

/// The scheme the theme forces on its windows: none for `system` and `glass`, which follow the
/// desktop.
std::optional<ColorScheme> preferredScheme(AppTheme theme);
/// The scheme views are drawn in: the forced one, else the desktop's.
ColorScheme resolvedScheme(AppTheme theme, ColorScheme systemFallback);
/// The palette of the theme drawn over the desktop's scheme; the glass variant only for `glass`.
ThemeColors resolvedColors(AppTheme theme, ColorScheme systemFallback);

} // namespace torvik

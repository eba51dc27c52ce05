#pragma once

#include "ui/base/AppTheme.h"
#include "ui/base/ColorScheme.h"
#include "ui/base/ThemeColors.h"

#include <QObject>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace torvik {

class DesktopColorScheme;

/// The theme as the views see it: the stored "appTheme" text, the desktop's scheme, and what
/// follows from them (the palette, the scheme views are drawn in, the glass flag), plus whether
/// translucent looks can be shown. Root views read `Appearance.colors` and hand it down as
/// `theme`; they call `apply()` when they come on screen and whenever `themeRaw` changes.
class Appearance final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString themeRaw READ themeRaw WRITE setThemeRaw NOTIFY themeChanged)
  Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
  Q_PROPERTY(torvik::ColorScheme systemScheme READ systemScheme WRITE setSystemScheme NOTIFY themeChanged)
  Q_PROPERTY(torvik::ColorScheme scheme READ scheme NOTIFY themeChanged)
  Q_PROPERTY(bool isGlass READ isGlass NOTIFY themeChanged)
  Q_PROPERTY(torvik::ThemeColors colors READ colors NOTIFY themeChanged)
  Q_PROPERTY(bool compositing READ compositing WRITE setCompositing NOTIFY compositingChanged)

public:
  /// Follows the desktop's scheme through the portal on the session bus.
  explicit Appearance(QObject* parent = nullptr);

  QString themeRaw() const { return m_themeRaw; }
  /// Any text is accepted; one that names no theme counts as "system".
  void setThemeRaw(const QString& raw);
  /// The theme's raw value after that fallback.
  QString theme() const;
  AppTheme appTheme() const { return m_theme; }

  ColorScheme systemScheme() const { return m_systemScheme; }
  /// Overrides the desktop's scheme until the desktop next reports a change.
  void setSystemScheme(ColorScheme scheme);
  ColorScheme scheme() const { return resolvedScheme(m_theme, m_systemScheme); }
  bool isGlass() const { return m_theme == AppTheme::glass; }
  ThemeColors colors() const { return resolvedColors(m_theme, m_systemScheme); }

  bool compositing() const { return m_compositing; }
  /// Overrides what was found at start (tests, or a compositor started later).
  void setCompositing(bool compositing);

  /// Gives the application's windows the theme's appearance (AppearanceApplier).
  Q_INVOKABLE void apply();
  /// Gives one window the theme's appearance: a menu's, made or shown after the others took it.
  Q_INVOKABLE void applyTo(QWindow* window);

Q_SIGNALS:
  void themeChanged();
  void compositingChanged();

private:
  QString m_themeRaw = QStringLiteral("system");
  AppTheme m_theme = AppTheme::system;
  ColorScheme m_systemScheme = ColorScheme::Light;
  bool m_compositing = false;
  DesktopColorScheme* m_desktop = nullptr;
};

} // namespace torvik

/*
 * Holds the theme choice, the desktop's scheme and the compositing flag, and signals when one of
 * them changes. Palette and scheme are computed on reading, so a single themeChanged covers them
 * all. Windows are touched only through apply and applyTo, which callers run themselves.
 */
#include "ui/base/Appearance.h"

#include "ui/base/AppearanceApplier.h"
#include "ui/base/Compositor.h"
#include "ui/base/DesktopColorScheme.h"

#include <QGuiApplication>

namespace torvik {

Appearance::Appearance(QObject* parent)
    : QObject(parent), m_compositing(Compositor::running()),
      m_desktop(new DesktopColorScheme(QDBusConnection::sessionBus(), this)) {
  // The starting value is stored directly, so construction emits no themeChanged.
  m_systemScheme = m_desktop->scheme();
  connect(m_desktop, &DesktopColorScheme::schemeChanged, this,
          [this] { setSystemScheme(m_desktop->scheme()); });
}

void Appearance::setThemeRaw(const QString& raw) {
  // The raw text is compared, not the theme: going from "system" to "sepia" still signals, though
  // theme() stays "system".
  if (raw == m_themeRaw) {
    return;
  }
  m_themeRaw = raw;
  m_theme = appThemeOrSystem(raw.toStdString());
  Q_EMIT themeChanged();
}

QString Appearance::theme() const {
  const std::string_view raw = rawValue(m_theme);
  return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

void Appearance::setSystemScheme(ColorScheme scheme) {
  if (scheme == m_systemScheme) {
    return;
  }
  m_systemScheme = scheme;
  Q_EMIT themeChanged();
}

void Appearance::setCompositing(bool compositing) {
  if (compositing == m_compositing) {
    return;
  }
  m_compositing = compositing;
  Q_EMIT compositingChanged();
}

void Appearance::apply() {
  AppearanceApplier::apply(m_theme, m_systemScheme, QGuiApplication::topLevelWindows());
}

void Appearance::applyTo(QWindow* window) {
  if (window != nullptr) {
    AppearanceApplier::apply(m_theme, m_systemScheme, {window});
  }
}

} // namespace torvik

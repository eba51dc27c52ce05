#include "ui/base/AppearanceApplier.h"

#include "ui/base/ThemeColors.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QVariant>

namespace torvik::AppearanceApplier {

namespace {

// The colour roles of a Quick window's palette object, set one by one through its properties.
struct Role {
  const char* property;
  QPalette::ColorRole role;
};
constexpr Role kRoles[] = {
    {"window", QPalette::Window},
    {"windowText", QPalette::WindowText},
    {"base", QPalette::Base},
    {"alternateBase", QPalette::AlternateBase},
    {"text", QPalette::Text},
    {"button", QPalette::Button},
    {"buttonText", QPalette::ButtonText},
    {"brightText", QPalette::BrightText},
    {"highlight", QPalette::Highlight},
    {"highlightedText", QPalette::HighlightedText},
    {"placeholderText", QPalette::PlaceholderText},
    {"toolTipBase", QPalette::ToolTipBase},
    {"toolTipText", QPalette::ToolTipText},
    {"light", QPalette::Light},
    {"midlight", QPalette::Midlight},
    {"mid", QPalette::Mid},
    {"dark", QPalette::Dark},
    {"shadow", QPalette::Shadow},
    {"link", QPalette::Link},
};

QColor opaque(const QColor& over, const QColor& under) {
  const qreal a = over.alphaF();
  return QColor::fromRgbF(over.redF() * a + under.redF() * (1 - a),
                          over.greenF() * a + under.greenF() * (1 - a),
                          over.blueF() * a + under.blueF() * (1 - a));
}

} // namespace

QPalette palette(ColorScheme scheme) {
  const ThemeColors colors = ThemeColors::resolve(scheme, false);
  const bool dark = scheme == ColorScheme::Dark;
  const QColor window = colors.background;
  const QColor base = dark ? QColor(30, 30, 34) : QColor(Qt::white);
  const QColor text = opaque(colors.textPrimary, window);
  QPalette result;
  result.setColor(QPalette::Window, window);
  result.setColor(QPalette::WindowText, text);
  result.setColor(QPalette::Base, base);
  result.setColor(QPalette::AlternateBase, opaque(colors.rowHighlight, base));
  result.setColor(QPalette::Text, opaque(colors.textPrimary, base));
  result.setColor(QPalette::Button, opaque(colors.selectedFill, window));
  result.setColor(QPalette::ButtonText, text);
  result.setColor(QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
  result.setColor(QPalette::Highlight, dark ? QColor(10, 132, 255) : QColor(0, 122, 255));
  result.setColor(QPalette::HighlightedText, Qt::white);
  result.setColor(QPalette::PlaceholderText, opaque(colors.textTertiary, base));
  // A tip is read over whatever lies under it: never see-through.
  result.setColor(QPalette::ToolTipBase, colors.surface);
  result.setColor(QPalette::ToolTipText, text);
  result.setColor(QPalette::Light, window.lighter(130));
  result.setColor(QPalette::Midlight, window.lighter(115));
  result.setColor(QPalette::Mid, window.darker(130));
  result.setColor(QPalette::Dark, window.darker(160));
  result.setColor(QPalette::Shadow, Qt::black);
  result.setColor(QPalette::Link, result.color(QPalette::Highlight));
  // A control that cannot be used says so by its fainter text (a menu item without an action).
  result.setColor(QPalette::Disabled, QPalette::WindowText, opaque(colors.textTertiary, window));
  result.setColor(QPalette::Disabled, QPalette::Text, opaque(colors.textTertiary, base));
  result.setColor(QPalette::Disabled, QPalette::ButtonText, opaque(colors.textTertiary, window));
  return result;
}

void apply(AppTheme theme, ColorScheme desktopScheme, const QList<QWindow*>& windows) {
  const ColorScheme scheme = resolvedScheme(theme, desktopScheme);
  const QPalette colors = palette(scheme);
  const auto forced = preferredScheme(theme);
  const QString appearance = !forced                        ? QString()
                             : *forced == ColorScheme::Dark ? QStringLiteral("dark")
                                                            : QStringLiteral("light");
  // On Wayland Qt draws the windows' title bars itself, in the application's palette as it was
  // when it made each: it takes the scheme the views are drawn in, so that a window made dark has
  // a dark title bar. (Each window's views and the tray's menu have palettes of their own.)
  const bool qtDrawsTitleBars = QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
  const bool titleBarsChange = qtDrawsTitleBars && QGuiApplication::palette().color(QPalette::Window) !=
                                                       colors.color(QPalette::Window);
  if (titleBarsChange) {
    QGuiApplication::setPalette(colors);
  }
  for (QWindow* window : windows) {
    if (window == nullptr || window->property(kStatusBarWindowProperty).toBool()) {
      continue;
    }
    window->setProperty(kAppearanceProperty, appearance);
    // A title bar keeps the colours it was made with: a window open as the scheme changes gets a
    // new one, made in the new palette, by going without its frame for a moment.
    const Qt::WindowFlags flags = window->flags();
    if (titleBarsChange && window->isVisible() && window->type() == Qt::Window &&
        !flags.testFlag(Qt::FramelessWindowHint)) {
      window->setFlags(flags | Qt::FramelessWindowHint);
      window->setFlags(flags);
    }
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (quick == nullptr) {
      continue;
    }
    // The window's palette object is what the Quick controls read their colours from.
    auto* target = quick->property("palette").value<QObject*>();
    if (target == nullptr) {
      continue;
    }
    // A colour set on the palette itself holds for every group; the disabled group's own
    // colours are set after it.
    for (const Role& role : kRoles) {
      target->setProperty(role.property, colors.color(QPalette::Active, role.role));
    }
    if (auto* disabled = target->property("disabled").value<QObject*>()) {
      for (const Role& role : kRoles) {
        disabled->setProperty(role.property, colors.color(QPalette::Disabled, role.role));
      }
    }
  }
}

} // namespace torvik::AppearanceApplier

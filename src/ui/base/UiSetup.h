#pragma once

class QQmlEngine;

namespace torvik {
class Appearance;
}

namespace torvik::UiSetup {

/// Application-wide settings every executable with views makes once, after creating the
/// QGuiApplication: the user-interface font, the accessible elements of the views' own
/// controls (`AccessibleElement`) and of menu items (`AccessibleMenuItemInterface`), and the
/// filter of what assistive technology is told (`AccessibleEventFilter`).
void configureApplication();

/// Makes the views' module and the icon image provider ("image://torvik/...") available to an
/// engine. The executable links the module's static plugin and imports it with
/// `Q_IMPORT_QML_PLUGIN(Torvik_UiPlugin)`.
void installInto(QQmlEngine& engine);

/// The engine's `Appearance` singleton, which every view of the engine draws its theme from.
Appearance& appearance(QQmlEngine& engine);

} // namespace torvik::UiSetup

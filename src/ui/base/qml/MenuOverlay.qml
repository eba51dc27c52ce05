import QtQuick
import Torvik.Ui

// A see-through popup window laid exactly over a window, which holds one of that window's menus
// while it is open (see PlainMenu): the menu stands in it where it would stand in the window. On
// Wayland a window hears nothing of a press outside the application's windows, but the compositor
// gives a popup the pointer opens a grab and ends it on such a press: the menu closes then. A press
// on the window under it lands here, where the menu takes it as it takes one on its own window.
MenuWindow {
    id: overlay

    /// The menu it holds.
    property var menu: null

    // Made as the menu opens, after the windows took the look: the menu it holds is drawn in the
    // look, as in the window it lies over.
    Component.onCompleted: Appearance.applyTo(overlay)

    onDismissed: if (menu) menu.close()
    onStrayKey: (key, modifiers) => {
        if (menu)
            menu.takeStrayKey(key, modifiers)
    }
}

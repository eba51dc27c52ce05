import QtQuick
import Torvik.Ui

// The ring drawn around the control that has the keyboard focus, in every window and both schemes.
// Put it inside the control (it fills its parent, a little outside it); it shows while the
// control has the active focus and the user's last press was a key's (a control a click gave the
// keyboard to, a tab clicked, a window clicked into, shows none until a key is pressed), and never
// takes a click or a screen reader's attention.
Rectangle {
    id: ring

    /// The control whose focus the ring shows.
    property Item target: parent
    property themeColors theme
    /// How far outside the control the ring lies.
    property real spread: 2

    x: -spread
    y: -spread
    width: target ? target.width + 2 * spread : 0
    height: target ? target.height + 2 * spread : 0
    radius: 5
    z: 1000
    visible: target !== null && target.activeFocus && target.visible && LastInput.byKeys
    color: "transparent"
    border.width: 2
    // A blue that stands out from every fill of its scheme, as desktops draw keyboard focus.
    border.color: theme.isDark ? "#5aa0ff" : "#1a66d2"
    antialiasing: true
    Accessible.ignored: true
}

import QtQuick
import QtQuick.Controls
import Torvik.Ui

// An on/off switch drawn in the theme's colours. It shows `checked` as the model says and
// reports a flip through `toggled`; the owner stores it and the model comes back. Space (Qt's own)
// and Return flip it while it has the keyboard focus, which its ring shows.
Switch {
    id: control

    property themeColors theme
    property string label: ""
    /// What a screen reader says after the name: the caption under the switch's title.
    property string description: ""

    padding: 0
    focusPolicy: Qt.StrongFocus
    Accessible.name: label
    Accessible.description: description
    // Left alone, a screen reader's press or toggle only flips `checked`, and the owner never
    // hears of it: both flip the switch as a click does.
    Accessible.onPressAction: flip()
    Accessible.onToggleAction: flip()
    implicitWidth: 34
    implicitHeight: 20
    indicator: Rectangle {
        implicitWidth: 34
        implicitHeight: 20
        radius: 10
        opacity: control.enabled ? 1 : 0.45
        color: control.checked ? control.theme.statusHealthy : control.theme.fieldFill
        border.width: 1
        border.color: control.theme.controlStroke
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 16
            height: 16
            radius: 8
            color: "white"
            border.width: 1
            border.color: control.theme.controlStroke
        }
    }
    contentItem: Item {}
    Keys.onReturnPressed: flip()
    Keys.onEnterPressed: flip()

    FocusRing {
        theme: control.theme
        radius: 12
    }

    function flip() {
        if (!enabled)
            return
        toggle()
        toggled()
    }
}

import QtQuick
import Torvik.Ui

// A small on/off switch: a 28 × 16 capsule, green with the knob at the trailing end when on, a
// quiet outlined fill with a dimmer knob at the leading end when off. A click only asks: the
// knob moves once the caller's state says so. Tab reaches it, and Space or Return flips it.
Item {
    id: control

    property bool isOn: false
    property string help: ""
    property string spoken: ""
    property themeColors theme
    signal clicked()

    readonly property bool hovered: area.containsMouse

    implicitWidth: 28
    implicitHeight: 16

    Accessible.role: Accessible.CheckBox
    Accessible.name: spoken
    Accessible.ignored: !visible && spoken === ""
    Accessible.description: isOn ? "on" : "off"
    Accessible.checkable: true
    Accessible.checked: isOn
    Accessible.onPressAction: control.clicked()
    Accessible.onToggleAction: control.clicked()
    activeFocusOnTab: true
    Keys.onSpacePressed: event => control.press(event)
    Keys.onReturnPressed: event => control.press(event)
    Keys.onEnterPressed: event => control.press(event)

    function press(event) {
        event.accepted = true
        if (!event.isAutoRepeat)
            control.clicked()
    }

    Rectangle {
        objectName: "capsule"
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: control.isOn ? control.theme.statusHealthy : control.theme.selectedFill
        border.width: control.isOn ? 0 : 1
        border.color: control.theme.controlStroke
    }
    Rectangle {
        objectName: "knob"
        y: 2
        x: control.isOn ? control.width - width - 2 : 2
        width: 12
        height: 12
        radius: 6
        antialiasing: true
        color: "white"
        opacity: control.isOn ? 1 : 0.75
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: control.clicked()
    }
    PlainToolTip {
        visible: area.containsMouse && control.help !== ""
        text: control.help
    }
    FocusRing {
        theme: control.theme
        radius: height / 2
    }
}

import QtQuick
import QtQuick.Shapes
import Torvik.Ui

// A tick: a 14-point rounded square, filled with a check mark when on, an empty outline when
// off. Without an action it is greyed and does nothing, yet still says whether it is ticked; a
// screen reader hears it disabled, with no action. With one, Tab reaches it and Space or Return
// ticks it.
AccessibleElement {
    id: tick

    property bool isOn: false
    property bool hasAction: true
    property string help: ""
    property string spoken: ""
    property themeColors theme
    signal clicked()

    implicitWidth: 14
    implicitHeight: 17
    opacity: hasAction ? 1 : 0.4
    enabled: hasAction

    Accessible.role: Accessible.CheckBox
    Accessible.name: spoken
    Accessible.description: isOn ? "ticked" : "not ticked"
    Accessible.checkable: true
    Accessible.checked: isOn
    // Qt's names of a check box's actions, which screen readers know.
    actionNames: ["Toggle", "Press"]
    onActionTriggered: tick.clicked()
    activeFocusOnTab: hasAction
    Keys.onSpacePressed: event => tick.press(event)
    Keys.onReturnPressed: event => tick.press(event)
    Keys.onEnterPressed: event => tick.press(event)

    function press(event) {
        event.accepted = true
        if (tick.hasAction && !event.isAutoRepeat)
            tick.clicked()
    }

    Rectangle {
        objectName: "tickSquare"
        y: 3
        width: 14
        height: 14
        radius: 4
        antialiasing: true
        color: tick.isOn ? tick.theme.textSecondary : "transparent"
        border.width: tick.isOn ? 0 : 1
        border.color: tick.theme.controlStroke
        // The check mark, bold: drawn at the symbol's thin weight, it fades into the light fill of
        // the dark look.
        Shape {
            objectName: "tickMark"
            visible: tick.isOn
            anchors.fill: parent
            antialiasing: true
            ShapePath {
                strokeColor: tick.theme.background
                strokeWidth: 1.8
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                startX: 3.6
                startY: 7.2
                PathLine { x: 5.9; y: 9.5 }
                PathLine { x: 10.4; y: 4.6 }
            }
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: tick.hasAction
        hoverEnabled: true
        onClicked: tick.clicked()
    }
    PlainToolTip {
        visible: area.containsMouse && tick.help !== ""
        text: tick.help
    }
    FocusRing {
        // Around the square, not the room above it.
        y: 3 - spread
        height: 14 + 2 * spread
        theme: tick.theme
        radius: 6
    }
}

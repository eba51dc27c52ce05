import QtQuick
import Torvik.Ui

// torvik's own button, the card's and that of the windows beside it: its title, or its symbol
// alone when `iconOnly`, on a rounded field with a thin stroke that lights up under the pointer.
// Disabled, its text greys and clicks do nothing. Its tool tip is the help text; without one, a
// button that shows its symbol alone has its title as its tip, and one that shows its title has
// none, as a tip that says again what the button says is only in the way. The title is what it
// shows, `spoken` (the title when empty) what it is called. Tab reaches it while it is enabled,
// and Space or Return presses it. It is an element of its own, so that a screen reader hears it
// unavailable while it is disabled (Qt's own element of an item never says so), with its help as
// the reason.
AccessibleElement {
    id: button

    property string title
    property string systemImage: ""
    property bool spinning: false
    property bool iconOnly: false
    property bool fillsWidth: false
    property string help: ""
    /// What a screen reader calls it where the title alone does not say which it is.
    property string spoken: ""
    property themeColors theme
    signal clicked()

    readonly property bool symbolOnly: iconOnly && systemImage !== ""
    readonly property bool isHovered: area.containsMouse

    implicitWidth: label.implicitWidth + (symbolOnly ? 10 : 20)
    implicitHeight: Math.max(label.implicitHeight, symbolOnly ? 15 : 0) + 8

    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: spoken !== "" ? spoken : title
    // Hidden without a title, it has nothing to say.
    Accessible.ignored: !visible && Accessible.name === ""
    Accessible.description: help
    actionNames: ["Press"]
    onActionTriggered: if (button.enabled) button.clicked()
    Keys.onSpacePressed: event => button.press(event)
    Keys.onReturnPressed: event => button.press(event)
    Keys.onEnterPressed: event => button.press(event)

    function press(event) {
        event.accepted = true
        if (button.enabled && !event.isAutoRepeat)
            button.clicked()
    }

    Rectangle {
        objectName: "buttonFill"
        anchors.fill: parent
        radius: 6
        color: button.theme.fieldFill
        border.width: 1
        border.color: button.theme.controlStroke
        antialiasing: true
        Rectangle {
            objectName: "buttonHover"
            anchors.fill: parent
            radius: 6
            color: button.isHovered && button.enabled ? button.theme.rowHighlight : "transparent"
            antialiasing: true
        }
    }
    Row {
        id: label
        anchors.centerIn: parent
        spacing: 5
        Item {
            visible: button.systemImage !== ""
            width: button.symbolOnly ? 18 : symbol.implicitWidth
            height: button.symbolOnly ? 15 : symbol.implicitHeight
            anchors.verticalCenter: parent.verticalCenter
            SpinnableIcon {
                id: symbol
                objectName: "buttonSymbol"
                anchors.centerIn: parent
                systemName: button.systemImage
                spinning: button.spinning
                period: 1.1
                pointSize: button.symbolOnly ? 11.5 : 10
                color: button.enabled ? button.theme.textPrimary : button.theme.textTertiary
            }
        }
        PlainLabel {
            objectName: "buttonTitle"
            visible: !button.symbolOnly
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            font: Theme.font(12)
            color: button.enabled ? button.theme.textPrimary : button.theme.textTertiary
            maximumLineCount: 1
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    PlainToolTip {
        visible: area.containsMouse && text !== ""
        text: button.help !== "" ? button.help : button.symbolOnly ? button.title : ""
    }
    FocusRing {
        theme: button.theme
        radius: 8
    }
}

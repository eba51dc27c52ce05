import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik.Ui

// The header of the turned-off servers: "Turned off · 2" with a chevron; a click shows or hides
// their rows. A rule runs across the 8 points above it. Tab reaches it; Space or Return presses
// it.
AccessibleElement {
    id: fold

    property var fields: ({})
    property var panel
    property themeColors theme
    readonly property bool isHovered: area.containsMouse

    objectName: "turnedOffFold"
    implicitHeight: 8 + button.height
    height: implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: fields.spoken || ""
    valueText: fields.isOpen ? "open" : "closed"
    // Heard expanded or collapsed, as the card's folds are.
    expandable: true
    expanded: !!fields.isOpen
    actionNames: ["Press"]
    onActionTriggered: fold.panel.perform("toggleTurnedOff")
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            fold.panel.perform("toggleTurnedOff")
        }
    }

    Rectangle {
        objectName: "rule"
        x: 0
        y: 4
        width: fold.width
        height: 1
        color: fold.theme.divider
    }
    // The fold's, drawn on its button's edge below the rule: the list clips what lies outside it.
    FocusRing {
        target: fold
        spread: 0
        y: button.y - spread
        height: button.height + 2 * spread
        theme: fold.theme
    }
    Rectangle {
        id: button
        objectName: "foldButton"
        y: 8
        width: fold.width
        height: label.implicitHeight + 14
        radius: 6
        color: fold.isHovered ? fold.theme.rowHighlight : "transparent"

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8
            PlainLabel {
                id: label
                objectName: "title"
                text: fold.fields.title || ""
                font: Theme.font(12)
                color: fold.theme.textSecondary
                Layout.fillWidth: true
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            SymbolImage {
                objectName: "chevron"
                name: fold.fields.isOpen ? "chevron.down" : "chevron.right"
                pointSize: 10
                color: fold.theme.textTertiary
            }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: fold.panel.perform("toggleTurnedOff")
        }
        PlainToolTip {
            visible: area.containsMouse
            text: fold.fields.help || ""
        }

    }
}

import QtQuick
import Torvik.Ui

// The foot of the card's details: a rule, then the buttons that act on the whole server (allow its
// file, resume or check again, pin, hide), pushed to the leading edge.
Column {
    id: actions

    property var items: []
    property var card
    property themeColors theme

    spacing: 10

    Rectangle {
        width: parent.width
        height: 1
        color: actions.theme.divider
    }
    Row {
        spacing: 6
        Repeater {
            model: actions.items
            CardButton {
                required property var modelData
                objectName: "action:" + modelData.title
                title: modelData.title
                systemImage: modelData.symbol
                iconOnly: modelData.iconOnly
                spinning: modelData.spinning
                enabled: modelData.enabled
                theme: actions.theme
                onClicked: actions.card.perform("action", String(modelData.kind))
            }
        }
    }
}

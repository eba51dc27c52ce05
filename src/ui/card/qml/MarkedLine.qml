import QtQuick
import Torvik.Ui

// The differences were marked as intended: a quiet line with a way to undo it.
Row {
    id: line

    property string help
    property var card
    property themeColors theme

    spacing: 6

    SymbolImage {
        anchors.verticalCenter: parent.verticalCenter
        name: "checkmark.circle"
        pointSize: 10.5
        color: line.theme.textTertiary
    }
    SpokenLabel {
        objectName: "markedText"
        anchors.verticalCenter: parent.verticalCenter
        text: "Marked as intended"
        font: Theme.caption
        color: line.theme.textSecondary
        MouseArea {
            id: hover
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }
        PlainToolTip {
            visible: hover.containsMouse && line.help !== ""
            text: line.help
        }
    }
    PlainLabel {
        anchors.verticalCenter: parent.verticalCenter
        text: "\u00B7"
        font: Theme.caption
        color: line.theme.textTertiary
    }
    QuietLinkButton {
        objectName: "undoIntended"
        anchors.verticalCenter: parent.verticalCenter
        title: "Undo"
        help: "Unmark as intended: flag the differences again"
        theme: line.theme
        onClicked: line.card.perform("unmarkIntended")
    }
}

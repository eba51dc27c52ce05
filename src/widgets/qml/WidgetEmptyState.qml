import QtQuick
import Torvik.Ui

// What every widget shows when there is nothing to show.
Item {
    id: empty

    required property var colors

    objectName: "emptyState"

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 4

        SpokenLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "torvik"
            font: Theme.font(12, Font.DemiBold)
            color: empty.colors.secondary
        }

        SpokenLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Open torvik to start checking."
            font: Theme.font(11)
            color: empty.colors.secondary
        }
    }
}

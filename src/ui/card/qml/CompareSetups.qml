import QtQuick
import Torvik.Ui

// Every declaration of the server side by side, the ones that differ first: its agent, transport,
// target and the names of its variables and headers, never their values.
Column {
    id: compare

    property string serverName
    property var card
    property themeColors theme

    spacing: 12

    Item {
        width: parent.width
        height: Math.max(heading.implicitHeight, done.implicitHeight)
        SpokenLabel {
            id: heading
            objectName: "compareTitle"
            Accessible.role: Accessible.Heading
            anchors.verticalCenter: parent.verticalCenter
            text: "Compare setups"
            font: Theme.font(13, Font.DemiBold)
            color: compare.theme.textPrimary
        }
        CardButton {
            id: done
            objectName: "compareDone"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            title: "Done"
            theme: compare.theme
            onClicked: compare.card.perform("doneComparing")
        }
    }
    SpokenLabel {
        objectName: "compareServer"
        width: parent.width
        text: compare.serverName
        font: Theme.caption
        color: compare.theme.textSecondary
        elide: Text.ElideMiddle
        maximumLineCount: 1
    }
    Repeater {
        model: compare.card ? compare.card.compareRows : null
        delegate: CompareRow {
            required property var model
            width: compare.width
            fields: model
            theme: compare.theme
        }
    }
    SpokenLabel {
        objectName: "compareHiddenValues"
        width: parent.width
        text: "Values of env variables and headers are hidden."
        font: Theme.caption
        color: compare.theme.textTertiary
        wrapMode: Text.Wrap
    }
}

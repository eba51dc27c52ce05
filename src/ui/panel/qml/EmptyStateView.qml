import QtQuick
import QtQuick.Controls
import Torvik.Ui

// What a list shows when it has nothing to list: a title, a detail line and an optional link,
// centred in the list area. A screen reader reads the title and the detail.
Item {
    id: empty

    property string title
    property string detail
    property string actionTitle
    property themeColors theme

    signal actionTriggered()

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 6
        SpokenLabel {
            objectName: "emptyTitle"
            width: parent.width
            text: empty.title
            font: Theme.body
            color: empty.theme.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        SpokenLabel {
            objectName: "emptyDetail"
            visible: empty.detail !== ""
            width: parent.width
            text: empty.detail
            font: Theme.caption
            color: empty.theme.textTertiary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item {
            visible: empty.actionTitle !== ""
            width: parent.width
            height: link.implicitHeight + 2
            LinkButton {
                id: link
                objectName: "emptyAction"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                title: empty.actionTitle
                theme: empty.theme
                onClicked: empty.actionTriggered()
            }
        }
    }
}

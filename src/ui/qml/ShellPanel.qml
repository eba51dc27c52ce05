import QtQuick
import Torvik.Ui

// The panel window's content until the panel views take its place: the overall state in words
// and one row per server with its health mark.
Item {
    id: panel

    property var status
    readonly property themeColors theme: Appearance.colors

    width: 380
    height: 560

    PanelBackdrop {
        anchors.fill: parent
        scheme: panel.theme.isDark ? ColorScheme.Dark : ColorScheme.Light
        cornerRadius: 16
    }

    Text {
        id: title
        objectName: "summary"
        x: 16
        y: 14
        width: parent.width - 32
        text: panel.status ? panel.status.summary : ""
        font: Theme.body
        color: panel.theme.textPrimary
        wrapMode: Text.Wrap
    }

    ListView {
        objectName: "servers"
        anchors.top: title.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        model: panel.status ? panel.status.servers : []
        delegate: Item {
            required property var modelData
            objectName: "row-" + modelData.name
            width: ListView.view.width
            height: 26
            HealthMark {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                theme: panel.theme
                healthState: modelData.state
            }
            Text {
                x: 36
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.name
                font: Theme.body
                color: panel.theme.textPrimary
            }
        }
    }
}

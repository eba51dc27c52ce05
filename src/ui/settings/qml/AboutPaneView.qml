import QtQuick
import Torvik.Ui

// The About tab: the icon, the name, the version and what torvik does, then the licences of
// what it is built with. Updates come from the package manager, so there are no update
// controls. In a window lower than the pane it scrolls, as the other panes do.
Flickable {
    id: pane

    property var settings
    property themeColors theme
    readonly property var about: settings ? settings.about : ({})

    objectName: "aboutPane"
    contentHeight: column.y + column.implicitHeight + 20
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        x: (pane.width - width) / 2
        y: 28
        width: 360
        spacing: 10

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            side: 88
        }
        SettingsText {
            objectName: "productName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: pane.about.name || ""
            font: Theme.font(20, Font.DemiBold)
            color: pane.theme.textPrimary
        }
        TextEdit {
            objectName: "versionLine"
            anchors.horizontalCenter: parent.horizontalCenter
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            text: pane.about.versionLine || ""
            font: Theme.caption
            color: pane.theme.textTertiary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.selectableText: true
        }
        SettingsText {
            objectName: "description"
            width: parent.width
            topPadding: 4
            horizontalAlignment: Text.AlignHCenter
            text: pane.about.description || ""
            font: Theme.body
            color: pane.theme.textSecondary
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 14 }
        SettingsText {
            objectName: "copyright"
            anchors.horizontalCenter: parent.horizontalCenter
            text: pane.about.copyright || ""
            font: Theme.caption
            color: pane.theme.textTertiary
        }
        Column {
            objectName: "licences"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 2
            Repeater {
                model: pane.about.licences || []
                Row {
                    required property var modelData
                    spacing: 6
                    SettingsText {
                        width: 170
                        horizontalAlignment: Text.AlignRight
                        text: parent.modelData.part
                        font: Theme.caption
                        color: pane.theme.textSecondary
                    }
                    SettingsText {
                        width: 170
                        text: parent.modelData.licence
                        font: Theme.caption
                        color: pane.theme.textTertiary
                    }
                }
            }
        }
    }
}

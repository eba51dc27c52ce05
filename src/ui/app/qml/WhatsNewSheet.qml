import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The release notes of the running version: a header with the title, the notes' headings and
// bullets in a scrolling list, and a "Continue" button that closes the window (Return as well).
Rectangle {
    id: sheet

    property string appName: "torvik"
    property string version
    // [{heading: bool, text: string}]; a bullet's text is Markdown.
    property var lines: []
    readonly property themeColors theme: Appearance.colors

    signal closeRequested()

    width: 480
    height: 520
    color: theme.background
    focus: true
    Keys.onReturnPressed: sheet.closeRequested()
    Keys.onEnterPressed: sheet.closeRequested()
    Component.onCompleted: forceActiveFocus()

    Column {
        id: header
        objectName: "header"
        anchors.top: parent.top
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        Image {
            objectName: "appIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: Icons.hasAsset("app-icon")
            width: 64
            height: 64
            sourceSize: Qt.size(64, 64)
            source: visible ? Icons.url("asset", "app-icon", "transparent") : ""
        }
        PlainLabel {
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "What's new in " + sheet.appName + " " + sheet.version
            font: Theme.font(15, Font.DemiBold)
            color: sheet.theme.textPrimary
        }
    }

    ScrollView {
        id: scroller
        objectName: "notes"
        anchors.top: header.bottom
        anchors.topMargin: 14
        anchors.bottom: divider.top
        anchors.bottomMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        contentWidth: availableWidth

        Column {
            width: scroller.availableWidth - 56
            x: 28
            spacing: 10

            Repeater {
                model: sheet.lines
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "line" + index
                    property bool isHeading: modelData.heading
                    width: parent.width
                    height: isHeading ? headingText.height + 6 : bulletText.height

                    Text {
                        id: headingText
                        objectName: "heading"
                        visible: row.isHeading
                        y: 6
                        width: parent.width
                        text: row.isHeading ? row.modelData.text : ""
                        textFormat: Text.PlainText
                        font: Theme.font(12, Font.DemiBold)
                        color: sheet.theme.textSecondary
                        wrapMode: Text.Wrap
                    }
                    Rectangle {
                        objectName: "dot"
                        visible: !row.isHeading
                        x: 0
                        y: bulletText.baselineOffset - 5 - 2
                        width: 5
                        height: 5
                        radius: 2.5
                        color: Theme.claudeOrange
                    }
                    Text {
                        id: bulletText
                        objectName: "bullet"
                        visible: !row.isHeading
                        x: 13
                        width: parent.width - 13
                        text: row.isHeading ? "" : row.modelData.text
                        textFormat: Text.MarkdownText
                        font: Theme.body
                        color: sheet.theme.textPrimary
                        linkColor: Theme.claudeOrange
                        wrapMode: Text.Wrap
                        onLinkActivated: function(link) {
                            if (/^https?:\/\//i.test(link))
                                Qt.openUrlExternally(link)
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: divider
        anchors.bottom: footer.top
        width: parent.width
        height: 1
        color: sheet.theme.divider
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: continueButton.height + 32

        Button {
            id: continueButton
            objectName: "continue"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Continue"
            highlighted: true
            // Qt's buttons take no press from assistive technology.
            Accessible.onPressAction: clicked()
            onClicked: sheet.closeRequested()
        }
    }
}

import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The release notes of the running version: a header with the icon and the title, the notes'
// headings and bullets in a scrolling list, and a "Continue" button that closes the window. The
// button has the keyboard from the start: Return or Space continues, and so does Escape; the
// arrows and the page keys scroll the notes. A screen reader reads the title and the headings as
// headings and each bullet as its plain text.
Rectangle {
    id: sheet

    property string appName: "torvik"
    property string version
    // [{heading: bool, text: string, spoken: string}]; a bullet's text is Markdown, `spoken` the
    // same as plain text.
    property var lines: []
    readonly property themeColors theme: Appearance.colors

    signal closeRequested()

    width: 480
    height: 520
    color: theme.background
    Component.onCompleted: continueButton.forceActiveFocus(Qt.TabFocusReason)

    // What the button leaves: the window's own keys.
    Keys.onReturnPressed: sheet.closeRequested()
    Keys.onEnterPressed: sheet.closeRequested()
    Keys.onEscapePressed: sheet.closeRequested()
    Keys.onPressed: event => {
        const step = event.key === Qt.Key_Down ? 40 : event.key === Qt.Key_Up ? -40
                   : event.key === Qt.Key_PageDown ? notes.height : event.key === Qt.Key_PageUp ? -notes.height
                   : event.key === Qt.Key_End ? notes.contentHeight : event.key === Qt.Key_Home ? -notes.contentHeight
                   : 0
        if (step === 0)
            return
        event.accepted = true
        notes.contentY = Math.max(0, Math.min(notes.contentY + step, notes.contentHeight - notes.height))
    }

    Column {
        id: header
        objectName: "header"
        anchors.top: parent.top
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            side: 64
        }
        SpokenLabel {
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "What's new in " + sheet.appName + " " + sheet.version
            font: Theme.font(15, Font.DemiBold)
            color: sheet.theme.textPrimary
            Accessible.role: Accessible.Heading
        }
    }

    Flickable {
        id: notes
        objectName: "notes"
        anchors.top: header.bottom
        anchors.topMargin: 14
        anchors.bottom: divider.top
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: column.height + 12
        // Only there while there is something to scroll.
        ScrollBar.vertical: ScrollBar {
            objectName: "notesScrollBar"
            visible: notes.contentHeight > notes.height
            policy: ScrollBar.AlwaysOn
            focusPolicy: Qt.NoFocus
            Accessible.name: "Release notes"
        }

        Column {
            id: column
            width: notes.width - 56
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
                    width: column.width
                    height: isHeading ? headingText.height + 6 : bulletText.height

                    SpokenLabel {
                        id: headingText
                        objectName: "heading"
                        visible: row.isHeading
                        y: 6
                        width: parent.width
                        text: row.isHeading ? row.modelData.text : ""
                        font: Theme.font(12, Font.DemiBold)
                        color: sheet.theme.textSecondary
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.Heading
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
                        // Read as the words it shows, not its Markdown.
                        Accessible.role: Accessible.StaticText
                        Accessible.name: row.isHeading ? "" : row.modelData.spoken
                        Accessible.ignored: row.isHeading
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

        CardButton {
            id: continueButton
            objectName: "continue"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(implicitWidth, 96)
            height: 28
            title: "Continue"
            theme: sheet.theme
            onClicked: sheet.closeRequested()
        }
    }
}

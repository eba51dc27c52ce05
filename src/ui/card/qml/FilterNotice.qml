import QtQuick
import Torvik.Ui

// A notice about the tool filter: its symbol on a small tile, the text wrapping as it needs, and
// one button at its natural size at the trailing end, on a rounded highlight (full when
// `prominent`, lighter otherwise).
Item {
    id: notice

    property string text
    property string button
    property bool prominent: false
    property themeColors theme
    signal clicked()

    implicitHeight: Math.max(24, label.implicitHeight, action.implicitHeight) + 16

    Accessible.role: Accessible.Grouping
    Accessible.name: text
    Accessible.ignored: !visible && text === ""

    Rectangle {
        objectName: "noticeFill"
        anchors.fill: parent
        radius: 9
        antialiasing: true
        color: notice.theme.rowHighlight
        opacity: notice.prominent ? 1 : 0.6
    }
    Rectangle {
        id: tile
        x: 9
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        radius: 6
        antialiasing: true
        color: notice.theme.rowHighlight
        Accessible.ignored: true
        SymbolImage {
            anchors.centerIn: parent
            name: "line.3.horizontal.decrease"
            pointSize: 11
            color: notice.theme.textSecondary
        }
    }
    PlainLabel {
        id: label
        objectName: "noticeText"
        anchors.left: tile.right
        anchors.leftMargin: 10
        anchors.right: action.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: notice.text
        font: Theme.font(11.5)
        color: notice.prominent ? notice.theme.textPrimary : notice.theme.textSecondary
        wrapMode: Text.Wrap
    }
    Item {
        id: action
        objectName: "noticeButton"
        anchors.right: parent.right
        anchors.rightMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: buttonLabel.implicitWidth + 20
        implicitHeight: buttonLabel.implicitHeight + 8
        width: implicitWidth
        height: implicitHeight
        Accessible.role: Accessible.Button
        Accessible.name: notice.button
        Accessible.onPressAction: notice.clicked()
        activeFocusOnTab: true
        Keys.onSpacePressed: event => action.press(event)
        Keys.onReturnPressed: event => action.press(event)
        Keys.onEnterPressed: event => action.press(event)

        function press(event) {
            event.accepted = true
            if (!event.isAutoRepeat)
                notice.clicked()
        }
        Rectangle {
            anchors.fill: parent
            radius: 7
            antialiasing: true
            color: notice.prominent ? notice.theme.textPrimary : notice.theme.rowHighlight
        }
        PlainLabel {
            id: buttonLabel
            anchors.centerIn: parent
            text: notice.button
            font: Theme.font(11.5, Font.Medium)
            color: notice.prominent ? notice.theme.background : notice.theme.textPrimary
        }
        MouseArea {
            anchors.fill: parent
            onClicked: notice.clicked()
        }
        FocusRing {
            theme: notice.theme
            radius: 9
        }
    }
}

import QtQuick
import Torvik.Ui

// A quiet link: caption text in the secondary colour, primary and underlined under the pointer.
// Tab reaches it, and Space or Return presses it.
Item {
    id: link

    property string title
    property string help: ""
    property themeColors theme
    signal clicked()

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: help
    Accessible.onPressAction: link.clicked()
    activeFocusOnTab: true
    Keys.onSpacePressed: event => link.press(event)
    Keys.onReturnPressed: event => link.press(event)
    Keys.onEnterPressed: event => link.press(event)

    function press(event) {
        event.accepted = true
        if (!event.isAutoRepeat)
            link.clicked()
    }

    PlainLabel {
        id: label
        objectName: "linkTitle"
        text: link.title
        font: Theme.caption
        color: area.containsMouse ? link.theme.textPrimary : link.theme.textSecondary
    }
    Rectangle {
        objectName: "underline"
        visible: area.containsMouse
        x: 0
        y: label.baselineOffset + 1.5
        width: label.implicitWidth
        height: 1
        color: link.theme.textPrimary
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: link.clicked()
    }
    PlainToolTip {
        visible: area.containsMouse && link.help !== ""
        text: link.help
    }
    FocusRing {
        theme: link.theme
        radius: 3
    }
}

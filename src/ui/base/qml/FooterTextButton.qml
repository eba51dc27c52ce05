import QtQuick
import Torvik.Ui

// A text button of the footer ("Undo hide"): caption text, brighter while the pointer is over it.
// Tab reaches it; Space or Return presses it.
Item {
    id: button

    property string title
    property themeColors theme
    readonly property bool isHovered: area.containsMouse

    signal clicked()

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            button.clicked()
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: button.clicked()

    PlainLabel {
        id: label
        objectName: "label"
        anchors.centerIn: parent
        text: button.title
        font: Theme.caption
        color: button.isHovered ? button.theme.textPrimary : button.theme.textSecondary
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    FocusRing {
        theme: button.theme
    }
}

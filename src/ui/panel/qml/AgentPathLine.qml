import QtQuick
import QtQuick.Controls
import Torvik.Ui

// One config file of an open agent: its short path in small monospaced type, cut in the middle.
// A plain click does nothing; the right-click menu shows, copies or opens it. Its items are the
// line's own actions for assistive technology. Tab reaches it; Space, Return or the menu key opens
// its menu. Once copied it says "Copied" for a moment while it has the keyboard, as the settings'
// paths do.
AccessibleElement {
    id: line

    property string path
    property string shortPath
    property var panel
    property themeColors theme
    readonly property bool isHovered: area.containsMouse

    objectName: "pathLine:" + path
    implicitHeight: text.implicitHeight + 6
    height: implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: path
    Accessible.description: panel && panel.paths && panel.paths.copiedPath === path && activeFocus ? "Copied" : ""
    actionNames: ["Show in File Manager", "Copy Path", "Open Config"]
    onActionTriggered: name => menu.run(name)
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                || event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = true
            menu.openByKeys(line, 6, line.height)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: line.isHovered ? line.theme.rowHighlight : "transparent"
    }
    PlainLabel {
        id: text
        objectName: "pathText"
        x: 6
        y: 3
        width: parent.width - 12
        text: line.shortPath
        font: Theme.monoFont(10.5)
        color: line.theme.textTertiary
        elide: Text.ElideMiddle
        maximumLineCount: 1
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.RightButton
        onClicked: mouse => menu.popupAt(area, mouse.x, mouse.y)
    }
    PlainToolTip {
        visible: area.containsMouse
        text: path + "\nRight-click for options"
    }
    FocusRing {
        theme: line.theme
    }
    ConfigPathMenu {
        id: menu
        path: line.path
        openTitle: "Open Config"
        actions: line.panel ? line.panel.paths : null
    }
}

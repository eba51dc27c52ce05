import QtQuick
import QtQuick.Controls
import Torvik.Ui

// A config file's path in the settings window: "~" for the home folder, cut in the middle, on a
// rounded highlight while hovered. A left click does nothing; the right-click menu shows, copies
// and (with an open title) opens the file after a warning. Its items are the row's own actions
// for assistive technology. Tab reaches it; Space, Return or the menu key opens its menu. Once its
// path is copied it says "Copied" for a moment, as the card's copy buttons do: its description
// while it has the keyboard (back from the menu, or where a screen reader's action left it), which
// a screen reader says of the focused control as it changes; its name stays the path (with whose
// file it is, where it stands among many).
AccessibleElement {
    id: pathRow

    property string path
    property themeColors theme
    property string openTitle: ""
    property font font: Theme.mono
    property ConfigPathActions actions
    /// Whose file it is (an agent's name), where the row stands among the files of many: it is
    /// heard as "<owner>: <path as shown>" rather than as a bare path.
    property string owner: ""
    readonly property bool isHovered: area.containsMouse

    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight + 4

    Accessible.role: Accessible.Button
    Accessible.name: owner !== "" ? owner + ": " + label.text : path
    Accessible.description: actions && actions.copiedPath === path && activeFocus ? "Copied" : ""
    actionNames: ["Show in File Manager", "Copy Path"].concat(openTitle !== "" ? [openTitle] : [])
    onActionTriggered: name => menu.run(name)
    // Set false only once the keyboard has left it: Qt refuses that while it has the keyboard.
    activeFocusOnTab: visible || activeFocus
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                || event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = true
            if (!event.isAutoRepeat)
                menu.openByKeys(pathRow, 5, pathRow.height)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: pathRow.isHovered ? pathRow.theme.rowHighlight : "transparent"
    }
    PlainLabel {
        id: label
        objectName: "pathText"
        x: 5
        y: 2
        width: pathRow.width - 10
        text: pathRow.actions ? pathRow.actions.shortPath(pathRow.path) : pathRow.path
        font: pathRow.font
        color: pathRow.theme.textSecondary
        elide: Text.ElideMiddle
        maximumLineCount: 1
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
        theme: pathRow.theme
    }
    ConfigPathMenu {
        id: menu
        path: pathRow.path
        openTitle: pathRow.openTitle
        actions: pathRow.actions
    }
}

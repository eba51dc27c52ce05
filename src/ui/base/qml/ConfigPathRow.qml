import QtQuick
import QtQuick.Controls
import Torvik.Ui

// A config file's path in the settings window: "~" for the home folder, cut in the middle, on a
// rounded highlight while hovered. A left click does nothing; the right-click menu shows, copies
// and (with an open title) opens the file after a warning. Its items are the row's own actions
// for assistive technology.
AccessibleElement {
    id: pathRow

    property string path
    property themeColors theme
    property string openTitle: ""
    property font font: Theme.mono
    property ConfigPathActions actions
    readonly property bool isHovered: area.containsMouse

    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight + 4

    Accessible.role: Accessible.Button
    Accessible.name: path
    actionNames: ["Show in File Manager", "Copy Path"].concat(openTitle !== "" ? [openTitle] : [])
    onActionTriggered: name => menu.run(name)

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
        onClicked: menu.popup()
    }
    PlainToolTip {
        visible: area.containsMouse
        text: path + "\nRight-click for options"
    }
    ConfigPathMenu {
        id: menu
        path: pathRow.path
        openTitle: pathRow.openTitle
        actions: pathRow.actions
    }
}

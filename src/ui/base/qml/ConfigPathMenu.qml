import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The menu of one config path: show it in the file manager, copy its full path and, when an
// open title is given, a separator and the item that opens it after a warning.
PlainMenu {
    id: menu

    property string path
    property string openTitle: ""
    property var panel

    PlainMenuItem {
        objectName: "menu:showPath"
        text: "Show in File Manager"
        font: Theme.font(13)
        onTriggered: menu.panel.revealPath(menu.path)
    }
    PlainMenuItem {
        objectName: "menu:copyPath"
        text: "Copy Path"
        font: Theme.font(13)
        onTriggered: menu.panel.copyPath(menu.path)
    }
    MenuSeparator {
        visible: menu.openTitle !== ""
        height: visible ? implicitHeight : 0
    }
    PlainMenuItem {
        objectName: "menu:openPath"
        visible: menu.openTitle !== ""
        height: visible ? implicitHeight : 0
        text: menu.openTitle
        font: Theme.font(13)
        onTriggered: menu.panel.requestOpen(menu.path)
    }
}

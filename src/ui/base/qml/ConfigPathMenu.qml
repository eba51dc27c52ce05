import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The menu of one config path: show it in the file manager, copy its full path and, when an
// open title is given, a separator and the item that opens it after a warning. A screen reader
// calls it by the path.
PlainMenu {
    id: menu
    accessibleName: path

    property string path
    property string openTitle: ""
    property ConfigPathActions actions

    // What the item of that title does: a click on it, or the same action of the path's row.
    function run(title) {
        if (title === "Show in File Manager") {
            actions.revealPath(path)
        } else if (title === "Copy Path") {
            actions.copyPath(path)
        } else if (title === openTitle && openTitle !== "") {
            actions.requestOpen(path)
        }
    }

    PlainMenuItem {
        objectName: "menu:showPath"
        text: "Show in File Manager"
        font: Theme.font(13)
        onTriggered: menu.run(text)
    }
    PlainMenuItem {
        objectName: "menu:copyPath"
        text: "Copy Path"
        font: Theme.font(13)
        onTriggered: menu.run(text)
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
        onTriggered: menu.run(text)
    }
}

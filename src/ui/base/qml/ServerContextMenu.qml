import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The right-click menu of one server: its items come from the row (`menu`, decided by the group
// alone); choosing one runs it through the panel. A screen reader calls it by the server's name.
PlainMenu {
    id: menu
    objectName: "serverMenu"
    accessibleName: serverName

    property var items: []
    property string serverName
    property var panel
    property themeColors theme

    Instantiator {
        model: menu.items
        delegate: PlainMenuItem {
            required property var modelData
            objectName: "menu:" + modelData.action
            text: modelData.title
            // The menu goes before its items when the row that holds it is removed.
            icon.source: menu && modelData.symbol !== "" ? Icons.url("symbol", modelData.symbol, menu.theme.textSecondary)
                                                         : ""
            icon.width: 14
            icon.height: 14
            font: Theme.font(13)
            onTriggered: menu.panel.serverMenuAction(modelData.action, menu.serverName)
        }
        // A separator is made under the menu's content item, where the menu places its items.
        onObjectAdded: (index, object) => {
            if (object.modelData.action === "separator")
                menu.insertItem(index, separatorComponent.createObject(menu.contentItem))
            else
                menu.insertItem(index, object)
        }
        onObjectRemoved: (index, object) => menu.removeItem(menu.itemAt(index))
    }
    Component {
        id: separatorComponent
        MenuSeparator { objectName: "menu:separator" }
    }
}

import QtQuick
import QtQuick.Controls
import Torvik.Ui

// One server inside an open agent: its health mark, name, pin and the counts for this agent,
// with its note underneath. Behaves like a server row: a click selects it, a right click opens
// the server's menu when the server has a visible group. A screen reader reads it as one element
// that says what all of its parts show, its health mark's word among them.
AccessibleElement {
    id: row

    property var fields: ({})
    property var panel
    property themeColors theme
    readonly property bool isHovered: area.containsMouse

    objectName: "agentServerRow:" + (fields.name || "")
    implicitHeight: column.implicitHeight + 10
    height: implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: [fields.name || "", mark.spokenLabel, fields.note || "", fields.isPinned ? "Pinned" : ""]
                     .concat((fields.countsHelp || "").split("\n"))
                     // Each part once: a state word may be its reason too ("Signed in by the agent").
                     .filter((part, at, all) => part !== "" && all.indexOf(part) === at).join(", ")
    Accessible.selected: !!fields.isSelected
    actionNames: ["Press"]
    onActionTriggered: row.panel.perform("select", fields.name)

    /// Opens the server's menu, when it has one, at (x, y) in the row where the pointer is; under
    /// the name, its first item taking the keyboard, without one. It is made as it first opens: an
    /// agent may list a thousand servers, and few of their menus ever open.
    function openMenu(x, y) {
        if (!row.fields.hasMenu)
            return
        if (!menu)
            menu = menuComponent.createObject(row)
        if (x === undefined)
            menu.openByKeys(row, 24, row.height)
        else
            menu.popupAt(row, x, y)
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 6
        color: row.fields.isSelected ? row.theme.rowSelected
                                   : (row.isHovered ? row.theme.rowHighlight : "transparent")
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) {
                row.openMenu(mouse.x, mouse.y)
            } else {
                row.panel.perform("select", row.fields.name)
            }
        }
    }
    Column {
        id: column
        x: 6
        y: 5
        width: row.width - 12
        spacing: 2
        Item {
            width: parent.width
            height: Math.max(16, name.implicitHeight)
            HealthMark {
                id: mark
                objectName: "mark"
                anchors.verticalCenter: parent.verticalCenter
                healthState: row.fields.markState || "unknown"
                theme: row.theme
                checking: !!row.fields.isChecking
                Accessible.ignored: true
            }
            PlainLabel {
                id: name
                objectName: "name"
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, counts.x - x - (pin.visible ? pin.width + 8 : 0)))
                text: row.fields.name || ""
                font: Theme.font(12.5)
                color: row.theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
            SymbolImage {
                id: pin
                objectName: "pin"
                x: name.x + name.width + 8
                anchors.verticalCenter: parent.verticalCenter
                visible: !!row.fields.isPinned
                name: "pin.fill"
                pointSize: 9
                color: row.theme.textTertiary
                Accessible.ignored: true
            }
            RowCountsLabel {
                id: counts
                objectName: "counts"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                countsText: row.fields.countsText || ""
                noTools: !!row.fields.noTools
                help: row.fields.countsHelp || ""
                tip: row.fields.countsTip || ""
                theme: row.theme
                size: 11
                Accessible.ignored: true
            }
        }
        PlainLabel {
            objectName: "note"
            visible: text !== ""
            x: 18
            width: parent.width - 18
            text: row.fields.note || ""
            font: Theme.caption
            color: row.theme[row.fields.noteRole || "textTertiary"]
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
    property ServerContextMenu menu: null
    Component {
        id: menuComponent
        ServerContextMenu {
            items: row.fields.menu || []
            serverName: row.fields.name || ""
            panel: row.panel
            theme: row.theme
        }
    }
}

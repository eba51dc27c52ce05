import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik.Ui

// One server inside an open agent: its health mark, name, pin and the counts for this agent,
// with its note underneath. Behaves like a server row: a click selects it, a right click opens
// the server's menu when the server has a visible group.
Item {
    id: row

    property var fields: ({})
    property var panel
    property themeColors theme
    readonly property bool isHovered: area.containsMouse

    objectName: "agentServerRow:" + (fields.name || "")
    implicitHeight: column.implicitHeight + 10
    height: implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: (fields.name || "") + (fields.note ? ", " + fields.note : "")
    Accessible.selected: !!fields.isSelected
    Accessible.onPressAction: row.panel.perform("select", fields.name)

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
                if (row.fields.hasMenu)
                    menu.popup()
            } else {
                row.panel.perform("select", row.fields.name)
            }
        }
    }
    ColumnLayout {
        id: column
        x: 6
        y: 5
        width: parent.width - 12
        spacing: 2
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            HealthMark {
                objectName: "mark"
                healthState: row.fields.markState || "unknown"
                theme: row.theme
                checking: !!row.fields.isChecking
            }
            Text {
                objectName: "name"
                text: row.fields.name || ""
                font: Theme.font(12.5)
                color: row.theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.preferredWidth: implicitWidth
                Layout.minimumWidth: 0
            }
            SymbolImage {
                objectName: "pin"
                visible: !!row.fields.isPinned
                name: "pin.fill"
                pointSize: 9
                color: row.theme.textTertiary
                Accessible.name: "Pinned"
            }
            Item { Layout.fillWidth: true }
            RowCountsLabel {
                objectName: "counts"
                countsText: row.fields.countsText || ""
                noTools: !!row.fields.noTools
                help: row.fields.countsHelp || ""
                theme: row.theme
                size: 11
            }
        }
        Text {
            objectName: "note"
            visible: text !== ""
            text: row.fields.note || ""
            font: Theme.caption
            color: row.theme[row.fields.noteRole || "textTertiary"]
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
            Layout.leftMargin: 18
        }
    }
    ServerContextMenu {
        id: menu
        items: row.fields.menu || []
        serverName: row.fields.name || ""
        panel: row.panel
        theme: row.theme
    }
}

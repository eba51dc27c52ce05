import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik.Ui

// One server of the Servers tab: icon with its health badge, name, ask dot, pin, the "Check
// again" button while hovered and in trouble, and the counts; the short reason on a second
// line. A click selects it and opens its card; a right click opens its menu.
Item {
    id: row

    // The row's fields from the panel's server list (PanelRowMaps::serverRow).
    property var fields: ({})
    property var panel
    property themeColors theme

    readonly property bool isHovered: area.containsMouse
    readonly property string noteColorRole: fields.noteRole || "textTertiary"

    objectName: "serverRow:" + (fields.name || "")
    implicitHeight: Math.max(36, column.implicitHeight + 16)
    height: implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: (fields.name || "") + ", " + (fields.word || "") + (fields.reason ? ", " + fields.reason : "")
    Accessible.selected: !!fields.isSelected
    Accessible.onPressAction: row.panel.perform("select", fields.name)

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 7
        color: row.fields.isSelected ? row.theme.rowSelected
                                   : (row.isHovered ? row.theme.rowHighlight : "transparent")
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                menu.popup()
            else
                row.panel.perform("select", row.fields.name)
        }
    }
    ColumnLayout {
        id: column
        x: 8
        y: 8
        width: row.width - 16
        spacing: 2

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.minimumHeight: 20

            ServerIconView {
                objectName: "icon"
                iconKind: row.fields.iconKind || "fallback"
                iconName: row.fields.iconName || ""
                theme: row.theme
                badge: row.fields.badge || ""
                checking: !!row.fields.isChecking
                word: row.fields.word || ""
                size: 18
            }
            Text {
                objectName: "name"
                text: row.fields.name || ""
                font: Theme.body
                color: row.theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.preferredWidth: implicitWidth
                Layout.minimumWidth: 0
            }
            Rectangle {
                objectName: "askDot"
                visible: !!row.fields.asksYou
                width: 6
                height: 6
                radius: 3
                color: row.theme.textSecondary
                Accessible.name: "An agent asks you about it"
                ToolTip.visible: askHover.containsMouse
                ToolTip.text: "An agent asks you about this server: open its card"
                ToolTip.delay: 600
                MouseArea { id: askHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
            }
            SymbolImage {
                objectName: "pin"
                visible: !!row.fields.isPinned
                name: "pin.fill"
                pointSize: 9
                color: row.theme.textTertiary
                Accessible.name: "Pinned"
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 6
            }
            Item {
                objectName: "checkButton"
                visible: row.isHovered && !!row.fields.trouble
                width: 18
                height: 18
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                Accessible.role: Accessible.Button
                Accessible.name: "Check again"
                SymbolImage {
                    anchors.centerIn: parent
                    name: "arrow.clockwise"
                    pointSize: 11
                    color: row.theme.textSecondary
                }
                MouseArea {
                    id: checkArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: row.panel.perform("checkAgain", row.fields.name)
                }
                ToolTip.visible: checkArea.containsMouse
                ToolTip.text: "Check again"
                ToolTip.delay: 600
            }
            RowCountsLabel {
                objectName: "counts"
                countsText: row.fields.countsText || ""
                noTools: !!row.fields.noTools
                help: row.fields.countsHelp || ""
                theme: row.theme
                size: 11.5
            }
        }
        Text {
            objectName: "reason"
            visible: text !== ""
            text: row.fields.reason || ""
            font: Theme.caption
            color: row.theme[row.noteColorRole]
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
            Layout.leftMargin: 28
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

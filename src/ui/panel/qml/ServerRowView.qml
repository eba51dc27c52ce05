import QtQuick
import QtQuick.Controls
import Torvik.Ui

// One server of the Servers tab: icon with its health badge, name, ask dot, pin, the "Check
// again" button while hovered and in trouble, and the counts; the short reason on a second
// line. A click selects it and opens its card; a right click opens its menu. A screen reader
// reads it as one element that says what all of its parts show, with "Check again" among its
// actions.
AccessibleElement {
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
    Accessible.name: [fields.name || "", fields.word || "", fields.reason || "",
                      fields.asksYou ? "An agent asks you about it" : "", fields.isPinned ? "Pinned" : ""]
                     .concat((fields.countsHelp || "").split("\n"))
                     // Each part once: a state word may be its reason too ("Signed in by the agent").
                     .filter((part, at, all) => part !== "" && all.indexOf(part) === at).join(", ")
    Accessible.selected: !!fields.isSelected
    actionNames: ["Press", "Check again"]
    onActionTriggered: name => row.panel.perform(name === "Check again" ? "checkAgain" : "select", fields.name)

    /// Opens the row's menu, at (x, y) in the row where the pointer is; under the name, its first
    /// item taking the keyboard, without one.
    function openMenu(x, y) {
        if (x === undefined)
            menu.openByKeys(row, 28, row.height)
        else
            menu.popupAt(row, x, y)
    }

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
                row.openMenu(mouse.x, mouse.y)
            else
                row.panel.perform("select", row.fields.name)
        }
    }
    Column {
        id: column
        x: 8
        y: 8
        width: row.width - 16
        spacing: 2

        Item {
            id: firstLine
            width: parent.width
            height: 20

            ServerIconView {
                objectName: "icon"
                anchors.verticalCenter: parent.verticalCenter
                iconKind: row.fields.iconKind || "fallback"
                iconName: row.fields.iconName || ""
                theme: row.theme
                badge: row.fields.badge || ""
                checking: !!row.fields.isChecking
                word: row.fields.word || ""
                serverName: row.fields.name || ""
                size: 18
                Accessible.ignored: true
            }
            Row {
                id: lead
                x: 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                // The name gives way first: the marks after it and the counts keep their size.
                readonly property real nameRoom: trailing.x - 6 - x - (askDot.visible ? askDot.width + spacing : 0)
                                                 - (pin.visible ? pin.width + spacing : 0)
                PlainLabel {
                    objectName: "name"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(implicitWidth, lead.nameRoom))
                    text: row.fields.name || ""
                    font: Theme.body
                    color: row.theme.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.ignored: true
                    // A name cut short is read whole in its tip.
                    HoverHandler { id: nameHover }
                    PlainToolTip {
                        objectName: "nameTip"
                        visible: nameHover.hovered && parent.truncated
                        text: parent.text
                    }
                }
                Rectangle {
                    id: askDot
                    objectName: "askDot"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !!row.fields.asksYou
                    width: 6
                    height: 6
                    radius: 3
                    color: row.theme.textSecondary
                    Accessible.ignored: true
                    PlainToolTip {
                        visible: askHover.containsMouse
                        text: "An agent asks you about this server: open its card"
                    }
                    MouseArea { id: askHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                }
                SymbolImage {
                    id: pin
                    objectName: "pin"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !!row.fields.isPinned
                    name: "pin.fill"
                    pointSize: 9
                    color: row.theme.textTertiary
                    Accessible.ignored: true
                }
            }
            Row {
                id: trailing
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Item {
                    objectName: "checkButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.isHovered && !!row.fields.trouble
                    width: 18
                    height: 18
                    Accessible.ignored: true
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
                    PlainToolTip {
                        visible: checkArea.containsMouse
                        text: "Check again"
                    }
                }
                RowCountsLabel {
                    objectName: "counts"
                    anchors.verticalCenter: parent.verticalCenter
                    countsText: row.fields.countsText || ""
                    noTools: !!row.fields.noTools
                    help: row.fields.countsHelp || ""
                    tip: row.fields.countsTip || ""
                    theme: row.theme
                    size: 11.5
                    Accessible.ignored: true
                }
            }
        }
        PlainLabel {
            objectName: "reason"
            visible: text !== ""
            x: 28
            width: parent.width - 28
            text: row.fields.reason || ""
            font: Theme.caption
            color: row.theme[row.noteColorRole]
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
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

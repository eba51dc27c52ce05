import QtQuick
import Torvik.Ui

// One file of a switch preview: the tick (tool edits only), the first agent's badge, the agents
// that read the file, what the edit does and when the agent takes it up, and, while the exact
// change shows, the file's short path and the lines that change, coloured by their first sign.
// Dimmed while unticked.
Item {
    id: row

    property var fields: ({})
    property var bridge
    property themeColors theme

    objectName: "changeRow:" + (fields.itemId || "")
    implicitHeight: Math.max(tick.visible ? tick.implicitHeight : 0, 20, column.implicitHeight)

    Row {
        id: lead
        spacing: 8
        opacity: row.fields.dimmed ? 0.45 : 1
        TickBox {
            id: tick
            objectName: "changeTick"
            visible: !!row.fields.hasTick
            isOn: !!row.fields.ticked
            help: row.fields.tickHelp || ""
            spoken: row.fields.tickSpoken || ""
            theme: row.theme
            onClicked: row.bridge.perform("tick", row.fields.itemId)
        }
        AgentBadgeView {
            label: row.fields.badgeLabel || ""
            theme: row.theme
            size: 20
            namedBeside: true
        }
    }
    Column {
        id: column
        x: lead.width + 8
        width: row.width - x
        spacing: 2
        opacity: row.fields.dimmed ? 0.45 : 1
        SpokenLabel {
            objectName: "changeAgents"
            width: parent.width
            text: row.fields.agents || ""
            font: Theme.font(12.5)
            color: row.theme.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        SpokenLabel {
            objectName: "changeWhat"
            width: parent.width
            text: row.fields.what || ""
            font: Theme.font(11.5)
            color: row.theme.textSecondary
            wrapMode: Text.Wrap
        }
        SpokenLabel {
            objectName: "changeWhen"
            width: parent.width
            text: row.fields.when || ""
            font: Theme.font(11.5)
            color: row.theme.textSecondary
            wrapMode: Text.Wrap
        }
        Item {
            visible: !!row.fields.showsDiff
            width: parent.width
            height: 4
        }
        Rectangle {
            objectName: "diffBlock"
            visible: !!row.fields.showsDiff
            width: parent.width
            height: diff.implicitHeight + 16
            radius: 6
            antialiasing: true
            color: row.theme.fieldFill
            Column {
                id: diff
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 1
                PlainLabel {
                    objectName: "diffPath"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    width: parent.width
                    text: row.fields.shortPath || ""
                    font: Theme.monoFont(10.5)
                    color: row.theme.textTertiary
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                Repeater {
                    model: row.fields.showsDiff ? row.fields.diff : []
                    PlainLabel {
                        required property var modelData
                        objectName: "diffLine"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        width: diff.width
                        text: modelData.text
                        font: Theme.monoFont(10.5)
                        color: modelData.tone === "healthy" ? row.theme.goodText
                             : modelData.tone === "broken" ? row.theme.badText : row.theme.textSecondary
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    }
                }
            }
        }
    }
}

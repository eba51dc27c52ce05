import QtQuick
import Torvik.Ui

// An agent that cannot take part in a tool edit: an empty tick that does nothing, its badge at
// half strength, and what to do instead.
Item {
    id: row

    property var fields: ({})
    property themeColors theme

    objectName: "skippedRow:" + (fields.label || "")
    implicitHeight: Math.max(20, column.implicitHeight)

    Row {
        id: lead
        spacing: 8
        TickBox {
            objectName: "skippedTick"
            isOn: false
            hasAction: false
            spoken: row.fields.label || ""
            theme: row.theme
        }
        AgentBadgeView {
            opacity: 0.5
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
        SpokenLabel {
            objectName: "skippedLabel"
            width: parent.width
            text: row.fields.label || ""
            font: Theme.font(12.5)
            color: row.theme.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        SpokenLabel {
            objectName: "skippedMessage"
            width: parent.width
            text: row.fields.message || ""
            font: Theme.font(11.5)
            color: row.theme.textTertiary
            wrapMode: Text.Wrap
        }
    }
}

import QtQuick
import Torvik.Ui

// The preview of a pending switch: the agent that asked for it, the question, one row per file
// that would change (with its exact lines on request, and a tick where single files can be left
// out), the agents that cannot take part, the notes, the error of a failed write and the backup
// promise. Nothing here plans or writes: every click goes to the panel state.
Column {
    id: sheet

    property var bridge
    property themeColors theme
    readonly property var fields: bridge ? bridge.view : ({})
    readonly property bool hasChanges: (bridge ? bridge.changes.count : 0) > 0

    spacing: 10
    // A screen reader meets the preview, with its button bar, as a dialog called by its question,
    // and reads who asked for it and what it promises (or, with nothing to change, why) as its
    // description: the window that shows it makes that dialog (`SheetDialog`) around both.
    readonly property string dialogName: fields.title || ""
    readonly property string dialogDescription:
        [fields.hasAsk ? (fields.askedLine || "") + " " + (fields.askReason || "") : "",
         fields.reassurance || (fields.notes || []).join(" ")].filter(part => part !== "").join(". ")

    Item {
        objectName: "askHeader"
        visible: !!sheet.fields.hasAsk
        width: parent.width
        height: askColumn.implicitHeight + 18
        Rectangle {
            anchors.fill: parent
            radius: 8
            antialiasing: true
            color: sheet.theme.fieldFill
        }
        AgentBadgeView {
            x: 9
            y: 9
            label: sheet.fields.askBadgeLabel || ""
            theme: sheet.theme
            size: 20
            namedBeside: true
        }
        Column {
            id: askColumn
            x: 37
            y: 9
            width: parent.width - 46
            spacing: 2
            PlainLabel {
                objectName: "askedLine"
                Accessible.role: Accessible.StaticText
                Accessible.name: text + " " + (sheet.fields.askReason || "")
                width: parent.width
                text: sheet.fields.askedLine || ""
                font: Theme.font(12)
                color: sheet.theme.textPrimary
                wrapMode: Text.Wrap
            }
            PlainLabel {
                objectName: "askedReason"
                width: parent.width
                text: sheet.fields.askReason || ""
                font: Theme.font(11.5)
                color: sheet.theme.textSecondary
                wrapMode: Text.Wrap
            }
        }
    }
    SpokenLabel {
        objectName: "sheetTitle"
        Accessible.role: Accessible.Heading
        width: parent.width
        text: sheet.fields.title || ""
        font: Theme.font(13, Font.DemiBold)
        color: sheet.theme.textPrimary
        wrapMode: Text.Wrap
    }
    SpokenLabel {
        objectName: "reassurance"
        visible: text !== ""
        width: parent.width
        text: sheet.fields.reassurance || ""
        font: Theme.caption
        color: sheet.theme.textSecondary
        wrapMode: Text.Wrap
    }
    Repeater {
        model: sheet.bridge ? sheet.bridge.changes : null
        delegate: Column {
            required property var model
            width: sheet.width
            spacing: 10
            Rectangle {
                width: parent.width
                height: 1
                color: sheet.theme.divider
            }
            ChangeRow {
                width: parent.width
                fields: model
                bridge: sheet.bridge
                theme: sheet.theme
            }
        }
    }
    Repeater {
        model: sheet.bridge ? sheet.bridge.skipped : null
        delegate: Column {
            required property var model
            width: sheet.width
            spacing: 10
            Rectangle {
                width: parent.width
                height: 1
                color: sheet.theme.divider
            }
            SkippedRow {
                width: parent.width
                fields: model
                theme: sheet.theme
            }
        }
    }
    // Why the confirm button below cannot act (every agent was unticked), under the ticks.
    SpokenLabel {
        objectName: "confirmBlocked"
        visible: text !== ""
        width: parent.width
        text: sheet.fields.confirmBlocked || ""
        font: Theme.caption
        color: sheet.theme.textSecondary
        wrapMode: Text.Wrap
    }
    Column {
        visible: !!sheet.fields.hasToggle
        width: parent.width
        spacing: 10
        Rectangle {
            width: parent.width
            height: 1
            color: sheet.theme.divider
        }
        ShowMoreRow {
            objectName: "exactChange"
            width: parent.width
            title: sheet.fields.toggleTitle || ""
            expanded: !!sheet.fields.toggleExpanded
            help: sheet.fields.toggleHelp || ""
            theme: sheet.theme
            onClicked: sheet.bridge.perform("toggleExactChange")
        }
    }
    Repeater {
        model: sheet.fields.notes || []
        SpokenLabel {
            required property string modelData
            objectName: "sheetNote"
            width: sheet.width
            text: modelData
            font: Theme.caption
            color: sheet.theme.textSecondary
            wrapMode: Text.Wrap
        }
    }
    SpokenLabel {
        objectName: "sheetError"
        Accessible.role: Accessible.AlertMessage
        visible: text !== ""
        width: parent.width
        text: sheet.fields.error || ""
        font: Theme.caption
        color: sheet.theme.badText
        wrapMode: Text.Wrap
    }
    SpokenLabel {
        objectName: "backupLine"
        visible: text !== ""
        width: parent.width
        text: sheet.fields.backupLine || ""
        font: Theme.caption
        color: sheet.theme.textTertiary
        wrapMode: Text.Wrap
    }
}

import QtQuick
import Torvik.Ui

// The server's tools: the title with the calls' window, the notice that offers the tool filter,
// the tools called in the window (five, then a row that shows the rest below itself), the folds
// of tools not used and of tools hidden everywhere, and the notice that offers to take the filter
// away.
Column {
    id: section

    property var fields: ({})
    property var card
    property themeColors theme

    spacing: 6

    SectionHeader {
        objectName: "toolsTitle"
        width: parent.width
        title: section.fields.title || ""
        theme: section.theme
    }
    FilterNotice {
        objectName: "setUpNotice"
        visible: (section.fields.setUpNotice || "") !== ""
        width: parent.width
        text: section.fields.setUpNotice || ""
        button: "Set up"
        prominent: true
        theme: section.theme
        onClicked: section.card.perform("setUpFilter")
    }
    PlainLabel {
        objectName: "toolsEmpty"
        visible: text !== ""
        width: parent.width
        text: section.fields.emptyLine || ""
        font: Theme.caption
        color: section.theme.textTertiary
        wrapMode: Text.Wrap
    }
    Column {
        width: parent.width
        spacing: 0
        visible: usedRows.count > 0
        Repeater {
            id: usedRows
            model: section.card ? section.card.toolRows : null
            delegate: ToolSwitchRow {
                required property var model
                width: section.width
                fields: model
                card: section.card
                theme: section.theme
            }
        }
    }
    ShowMoreRow {
        objectName: "moreTools"
        visible: (section.fields.moreTitle || "") !== ""
        width: parent.width
        title: section.fields.moreTitle || ""
        expanded: !!section.fields.moreExpanded
        help: section.fields.moreHelp || ""
        theme: section.theme
        onClicked: section.card.toggleFold("allTools")
    }
    // Open, the row shows the rest below itself, where Tab goes next.
    Column {
        width: parent.width
        spacing: 0
        visible: moreRows.count > 0
        Repeater {
            id: moreRows
            model: section.card ? section.card.moreToolRows : null
            delegate: ToolSwitchRow {
                required property var model
                width: section.width
                fields: model
                card: section.card
                theme: section.theme
            }
        }
    }
    ToolFold {
        objectName: "unusedFold"
        visible: !!(section.fields.unused && section.fields.unused.shown)
        width: parent.width
        fields: section.fields.unused || ({})
        theme: section.theme
        onToggled: section.card.toggleFold("unusedTools")
        onButtonClicked: section.card.perform("hideUnused")
    }
    Column {
        width: parent.width
        spacing: 0
        visible: unusedRows.count > 0
        Repeater {
            id: unusedRows
            model: section.card ? section.card.unusedRows : null
            delegate: ToolSwitchRow {
                required property var model
                width: section.width
                fields: model
                card: section.card
                theme: section.theme
            }
        }
    }
    ToolFold {
        objectName: "hiddenFold"
        visible: !!(section.fields.hidden && section.fields.hidden.shown)
        width: parent.width
        fields: section.fields.hidden || ({})
        theme: section.theme
        onToggled: section.card.toggleFold("hiddenTools")
        onButtonClicked: section.card.perform("showHidden")
    }
    Column {
        width: parent.width
        spacing: 0
        visible: hiddenRows.count > 0
        Repeater {
            id: hiddenRows
            model: section.card ? section.card.hiddenRows : null
            delegate: ToolSwitchRow {
                required property var model
                width: section.width
                fields: model
                card: section.card
                theme: section.theme
            }
        }
    }
    FilterNotice {
        objectName: "removeNotice"
        visible: (section.fields.removeNotice || "") !== ""
        width: parent.width
        text: section.fields.removeNotice || ""
        button: "Remove"
        prominent: false
        theme: section.theme
        onClicked: section.card.perform("removeFilter")
    }
}

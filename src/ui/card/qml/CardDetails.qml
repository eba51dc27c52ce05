import QtQuick
import Torvik.Ui

// The card's details, top to bottom: the header, the problem boxes, the quiet note, the plain-http
// warning, the agents' asks, "Used by", the tools and the actions.
Column {
    id: details

    property var view: ({})
    property var card
    property themeColors theme
    /// An ask was answered No here: `words` say so, and `switchKey` names the card's switch of
    /// what it asked about (empty when the card has none).
    signal answeredNo(string words, string switchKey)

    spacing: 14

    /// The row of the ask of that id; none where it is not listed.
    function askRow(id) {
        // Placed now, where it was just made: a column places its rows before the next frame.
        askColumn.forceLayout()
        details.forceLayout()
        for (let i = 0; id && i < asks.count; ++i) {
            const row = asks.itemAt(i)
            if (row && row.fields.itemId === id)
                return row
        }
        return null
    }

    CardHeader {
        objectName: "cardHeader"
        width: parent.width
        fields: details.view.header || ({})
        card: details.card
        theme: details.theme
    }
    WhyBox {
        objectName: "whyBox"
        visible: !!details.view.hasWhy
        width: parent.width
        fields: details.view.why || ({})
        card: details.card
        theme: details.theme
    }
    DiffersBox {
        objectName: "differsBox"
        visible: !!details.view.hasDiffers
        width: parent.width
        view: details.view
        card: details.card
        theme: details.theme
    }
    MarkedLine {
        objectName: "markedLine"
        visible: !!details.view.hasMarked
        x: 20
        help: details.view.markedHelp || ""
        card: details.card
        theme: details.theme
    }
    NoteBox {
        objectName: "quietNote"
        visible: text !== ""
        width: parent.width
        text: details.view.quietNote || ""
        color: details.theme.fieldFill
        textColor: details.theme.textSecondary
    }
    NoteBox {
        objectName: "httpWarning"
        visible: text !== ""
        width: parent.width
        text: details.view.httpWarning || ""
        color: details.theme.fieldFill
        textColor: details.theme.warnText
    }
    Column {
        id: askColumn
        objectName: "askRows"
        // The refusal's text, not its visibility: that follows this column's own, so once the
        // last ask row has left the column would stay hidden with the reason in it.
        visible: asks.count > 0 || refusal.text !== ""
        width: parent.width
        spacing: 6
        Repeater {
            id: asks
            model: details.card ? details.card.askRows : null
            delegate: AskRow {
                required property var model
                width: details.width
                fields: model
                theme: details.theme
                onAnswered: yes => {
                    // Read before the answer takes the row away.
                    const words = saidNo
                    const key = model.switchKey || ""
                    if (details.card.perform(yes ? "answerYes" : "answerNo", model.itemId) && !yes)
                        details.answeredNo(words, key)
                }
            }
        }
        SpokenLabel {
            id: refusal
            objectName: "askRefusal"
            Accessible.role: Accessible.AlertMessage
            visible: text !== ""
            width: parent.width
            text: details.view.askRefusal || ""
            font: Theme.caption
            color: details.theme.warnText
            wrapMode: Text.Wrap
        }
    }
    UsedBySection {
        objectName: "usedBy"
        width: parent.width
        fields: details.view.usedBy || ({})
        card: details.card
        theme: details.theme
    }
    ToolsSection {
        objectName: "tools"
        width: parent.width
        fields: details.view.tools || ({})
        card: details.card
        theme: details.theme
    }
    CardActions {
        objectName: "actions"
        width: parent.width
        items: details.view.actions || []
        card: details.card
        theme: details.theme
    }
}

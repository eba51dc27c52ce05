import QtQuick
import Torvik.Ui

// Why the server fails: the title, each reason in monospace in the state's colour, the next step,
// a link that shows the failing config file, and the two copy buttons (not while the agent
// itself settles the trouble).
ToneBox {
    id: box

    property var fields: ({})
    property var card
    property themeColors theme

    tone: tones.statusColor(fields.tone)

    CardTones {
        id: tones
        theme: box.theme
    }
    SpokenLabel {
        objectName: "whyTitle"
        width: parent.width
        text: box.fields.title || ""
        font: Theme.font(11, Font.DemiBold)
        color: box.theme.textPrimary
        wrapMode: Text.Wrap
    }
    Column {
        width: parent.width
        spacing: 4
        Repeater {
            model: box.fields.lines || []
            SpokenLabel {
                required property string modelData
                objectName: "whyLine"
                width: parent.width
                text: modelData
                font: Theme.monoFont(11.5)
                color: tones.textColor(box.fields.tone)
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
        }
    }
    SpokenLabel {
        objectName: "whyNextStep"
        visible: text !== ""
        width: parent.width
        text: box.fields.nextStep || ""
        font: Theme.caption
        color: box.theme.textPrimary
        wrapMode: Text.Wrap
    }
    LinkButton {
        objectName: "revealFailing"
        visible: (box.fields.revealPath || "") !== ""
        width: Math.min(implicitWidth, parent.width)
        title: box.fields.revealTitle || ""
        theme: box.theme
        elide: Text.ElideMiddle
        maximumLineCount: 1
        // Through the card's path actions, which tell the card when nothing could show the file.
        onClicked: box.card.paths.revealPath(box.fields.revealPath)
        // Set false only once the keyboard has left it: Qt refuses that while it has the keyboard.
        activeFocusOnTab: visible || activeFocus
    }
    Row {
        objectName: "copyButtons"
        visible: !!box.fields.copyButtons
        width: parent.width
        spacing: 6
        CopyFlashButton {
            objectName: "askAgent"
            width: (parent.width - parent.spacing) / 2
            title: "Ask an agent"
            help: "Copy a prompt that asks an agent to look into this and advise, without changing anything"
            copiedTitle: "Prompt copied, paste it to your agent"
            theme: box.theme
            card: box.card
            copy: function() { return box.card.perform("askAgent") }
        }
        CopyFlashButton {
            objectName: "copyErrors"
            width: (parent.width - parent.spacing) / 2
            title: "Copy errors"
            help: "Copy the error report, ready to paste"
            copiedTitle: "Copied"
            theme: box.theme
            card: box.card
            copy: function() { return box.card.perform("copyErrors") }
        }
    }
}

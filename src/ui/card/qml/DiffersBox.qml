import QtQuick
import Torvik.Ui

// The agents launch the server differently: what differs, the next step, "Compare" and "Mark as
// intended", and the button that copies a prompt for an agent.
ToneBox {
    id: box

    property var view: ({})
    property var card
    property themeColors theme

    tone: theme.statusDegraded

    SpokenLabel {
        objectName: "differsTitle"
        width: parent.width
        text: "Set up differently"
        font: Theme.font(11, Font.DemiBold)
        color: box.theme.textPrimary
    }
    SpokenLabel {
        objectName: "differsSentence"
        width: parent.width
        text: box.view.differsSentence || ""
        font: Theme.font(12)
        color: box.theme.warnText
        wrapMode: Text.Wrap
    }
    SpokenLabel {
        objectName: "differsNextStep"
        visible: text !== ""
        width: parent.width
        text: box.view.differsNextStep || ""
        font: Theme.caption
        color: box.theme.textPrimary
        wrapMode: Text.Wrap
    }
    Column {
        width: parent.width
        spacing: 6
        Row {
            width: parent.width
            spacing: 6
            CardButton {
                objectName: "compareButton"
                width: (parent.width - parent.spacing) / 2
                title: "Compare"
                help: "Compare each agent's setup side by side"
                fillsWidth: true
                theme: box.theme
                onClicked: box.card.perform("compare")
            }
            CardButton {
                objectName: "markIntendedButton"
                width: (parent.width - parent.spacing) / 2
                title: "Mark as intended"
                help: "The agents are meant to differ. torvik stops flagging it until a setup changes."
                fillsWidth: true
                theme: box.theme
                onClicked: box.card.perform("markIntended")
            }
        }
        CopyFlashButton {
            objectName: "differsAskAgent"
            width: parent.width
            title: "Ask an agent"
            help: "Copy a prompt that asks an agent to look into this and advise, without changing anything"
            copiedTitle: "Prompt copied, paste it to your agent"
            theme: box.theme
            card: box.card
            copy: function() { return box.card.perform("askAgent") }
        }
    }
}

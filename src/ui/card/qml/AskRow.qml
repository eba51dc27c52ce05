import QtQuick
import Torvik.Ui

// One waiting ask of an agent: its badge, what it asks, its reason in quotes and when it ends,
// with "Yes" and "No" under the texts, on a rounded field. A press of the pointer that came with
// its showing answers nothing.
Item {
    id: row

    property var fields: ({})
    property themeColors theme
    signal answered(bool yes)
    /// The "Yes" button, which takes the keyboard when the row is the one meant.
    readonly property Item yesButton: yes
    /// What a screen reader is told once "No" was taken: the row goes with no other word of it.
    readonly property string saidNo: "Answered No: " + (fields.title || "") + ". Nothing changes; the agent reads that you said no."

    implicitHeight: column.implicitHeight + 20

    // One element holding its texts and buttons: a dialog called by what the agent asks, its reason
    // and deadline read as its description. Each button says what it answers too.
    Accessible.role: Accessible.Dialog
    Accessible.name: fields.title || ""
    Accessible.description: [fields.reason || "", fields.when || ""].filter(part => part !== "").join(", ")

    PressGuard {
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        antialiasing: true
        color: row.theme.fieldFill
    }
    Column {
        id: column
        x: 10
        y: 10
        width: row.width - 20
        spacing: 7

        Row {
            width: parent.width
            spacing: 8
            AgentBadgeView {
                label: row.fields.badgeLabel || ""
                theme: row.theme
                size: 20
                namedBeside: true
            }
            Column {
                width: parent.width - 28
                spacing: 2
                SpokenLabel {
                    objectName: "askTitle"
                    width: parent.width
                    text: row.fields.title || ""
                    font: Theme.font(12.5)
                    color: row.theme.textPrimary
                    wrapMode: Text.Wrap
                }
                SpokenLabel {
                    objectName: "askReason"
                    width: parent.width
                    text: row.fields.reason || ""
                    font: Theme.font(11.5)
                    color: row.theme.textSecondary
                    wrapMode: Text.Wrap
                }
                SpokenLabel {
                    objectName: "askWhen"
                    width: parent.width
                    text: row.fields.when || ""
                    font: Theme.font(11)
                    color: row.theme.textSecondary
                    wrapMode: Text.Wrap
                }
            }
        }
        Row {
            x: 28
            spacing: 6
            CardButton {
                id: yes
                objectName: "askYes"
                title: "Yes"
                help: "See what changes first: nothing is written until you confirm"
                Accessible.description: (row.fields.title || "") + ". " + help
                theme: row.theme
                onClicked: row.answered(true)
            }
            CardButton {
                objectName: "askNo"
                title: "No"
                help: "Nothing changes; the agent reads that you said no"
                Accessible.description: (row.fields.title || "") + ". " + help
                theme: row.theme
                onClicked: row.answered(false)
            }
        }
    }
}

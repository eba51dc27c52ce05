import QtQuick
import Torvik.Ui

// The foot of the card's details: a rule, then the buttons that act on the whole server (allow its
// file, resume or check again, pin, hide), pushed to the leading edge. Each kind of button is one
// item for as long as the card shows, so that the keyboard stays on it while the card is drawn
// again (a check that starts, a pin that turns into an unpin).
Column {
    id: actions

    property var items: []
    property var card
    property themeColors theme

    spacing: 10

    // The drawn button of that kind (allow file, resume, check again, pin, hide), or none.
    function entryOf(kind) {
        for (const item of items) {
            if (item.kind === kind)
                return item
        }
        return null
    }

    Rectangle {
        width: parent.width
        height: 1
        color: actions.theme.divider
    }
    Row {
        spacing: 6
        Repeater {
            // The kinds in the row's order, as `CardActionView::Kind` numbers them.
            model: 5
            CardButton {
                required property int index
                readonly property var entry: actions.entryOf(index)
                objectName: "action:" + (entry ? entry.title : "")
                visible: entry !== null
                title: entry ? entry.title : ""
                systemImage: entry ? entry.symbol : ""
                iconOnly: entry ? entry.iconOnly : false
                spinning: entry ? entry.spinning : false
                enabled: entry ? entry.enabled : false
                theme: actions.theme
                onClicked: actions.card.perform("action", String(index))
            }
        }
    }
}

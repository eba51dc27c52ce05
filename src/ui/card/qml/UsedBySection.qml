import QtQuick
import Torvik.Ui

// "Used by": the title with the all-agents switch when there is one, one row per declaration of
// the server, and a row that unfolds the declarations past the first four.
Column {
    id: section

    property var fields: ({})
    property var card
    property themeColors theme

    spacing: 4

    Item {
        objectName: "usedByHeader"
        width: parent.width
        height: Math.max(title.implicitHeight, everywhere.implicitHeight) + 2
        SectionHeader {
            id: title
            objectName: "usedByTitle"
            anchors.left: parent.left
            anchors.right: everywhere.visible ? everywhere.left : parent.right
            anchors.rightMargin: 8
            y: 0
            title: section.fields.title || ""
            theme: section.theme
        }
        Row {
            id: everywhere
            objectName: "everywhere"
            visible: !!section.fields.hasEverywhere
            anchors.right: parent.right
            y: (title.implicitHeight - height) / 2
            spacing: 8
            PlainLabel {
                objectName: "everywhereLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: section.fields.everywhereLabel || ""
                font: Theme.font(11)
                color: section.theme.textSecondary
            }
            MiniSwitch {
                objectName: "everywhereSwitch"
                anchors.verticalCenter: parent.verticalCenter
                isOn: !!section.fields.everywhereOn
                help: section.fields.everywhereHelp || ""
                // What it is, its label's "All 2" agents, and on or off by its state: its tip's
                // words ("Turn off in all 2"), heard with it checked, read as turning off being on.
                spoken: (section.fields.everywhereLabel || "") + " agents"
                theme: section.theme
                onClicked: section.card.perform("flipEverywhere")
            }
        }
    }
    Repeater {
        model: section.card ? section.card.usedByRows : null
        delegate: UsedByRow {
            required property var model
            width: section.width
            fields: model
            card: section.card
            theme: section.theme
        }
    }
    AccessibleElement {
        id: more
        objectName: "moreSources"
        visible: (section.fields.folded || 0) > 0
        width: parent.width
        height: moreTitle.implicitHeight + 6
        Accessible.role: Accessible.Button
        Accessible.name: section.fields.moreSpoken || ""
        Accessible.ignored: !visible && Accessible.name === ""
        // A fold that only opens: heard collapsed while the rest of the agents are folded away.
        expandable: true
        actionNames: ["Press"]
        onActionTriggered: section.card.toggleFold("allSources")
        // Set false only once the keyboard has left it: Qt refuses that while it has the keyboard.
        activeFocusOnTab: visible || activeFocus
        Keys.onSpacePressed: event => more.press(event)
        Keys.onReturnPressed: event => more.press(event)
        Keys.onEnterPressed: event => more.press(event)

        function press(event) {
            event.accepted = true
            if (!event.isAutoRepeat)
                section.card.toggleFold("allSources")
        }
        PlainLabel {
            id: moreTitle
            objectName: "moreSourcesTitle"
            x: 28
            anchors.verticalCenter: parent.verticalCenter
            text: section.fields.moreTitle || ""
            font: Theme.font(12)
            color: section.theme.textSecondary
        }
        Item {
            anchors.right: parent.right
            width: 24
            height: parent.height
            SymbolImage {
                anchors.centerIn: parent
                name: "chevron.down"
                pointSize: 10
                color: section.theme.textTertiary
            }
        }
        MouseArea {
            id: moreArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: section.card.toggleFold("allSources")
        }
        PlainToolTip {
            visible: moreArea.containsMouse
            text: section.fields.moreHelp || ""
        }
        FocusRing {
            theme: section.theme
        }
    }
}

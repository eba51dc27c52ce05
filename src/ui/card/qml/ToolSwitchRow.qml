import QtQuick
import Torvik.Ui

// One tool: its name in monospace, a second line (the agents that hide it, or the first line of
// its description), its calls in the usage window with the day it was last used, and its switch.
// Dimmed while it is hidden from every agent. A screen reader reads its name, its second line and
// its calls before its switch.
Item {
    id: row

    property var fields: ({})
    property var card
    property themeColors theme

    objectName: "toolRow:" + (fields.name || "")
    implicitHeight: Math.max(lines.implicitHeight, counts.visible ? counts.implicitHeight : 0, 16) + 10

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
    // What the row does not show: the whole name where the row cuts it (names that differ only in
    // the middle are cut to the same text), and the description in full where the row does not
    // already show all of it (a cut line, a second line of it, the agents that hide the tool in its
    // place); laid over the row's second line rather than over the row above.
    readonly property string help: fields.help || ""
    readonly property bool helpAdds: help !== "" && (secondLabel.truncated
                                                     || (help !== (fields.secondLine || "") && help !== (fields.name || "")))
    readonly property string tipText: [nameLabel.truncated ? (fields.name || "") : "", helpAdds ? help : ""]
                                      .filter(part => part !== "").join("\n")
    PlainToolTip {
        objectName: "toolTip"
        visible: row.tipText !== "" && hover.containsMouse && !countHover.containsMouse && !toolSwitch.hovered
        text: row.tipText
        over: secondLabel.visible ? secondLabel : lines
    }
    Column {
        id: lines
        anchors.verticalCenter: parent.verticalCenter
        width: (counts.visible ? counts.x : (toolSwitch.visible ? toolSwitch.x : row.width)) - 10
        spacing: 2
        SpokenLabel {
            id: nameLabel
            objectName: "toolName"
            width: parent.width
            text: row.fields.name || ""
            font: Theme.monoFont(11.5)
            color: row.fields.dimmed ? row.theme.textTertiary : row.theme.textPrimary
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        SpokenLabel {
            id: secondLabel
            objectName: "toolSecondLine"
            visible: text !== ""
            width: parent.width
            text: row.fields.secondLine || ""
            font: Theme.font(11)
            color: row.fields.secondLineIsHiddenIn || row.fields.dimmed ? row.theme.textTertiary
                                                                        : row.theme.textSecondary
            wrapMode: row.fields.secondLineIsHiddenIn ? Text.NoWrap : Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: row.fields.secondLineIsHiddenIn ? 1 : 2
        }
    }
    Column {
        id: counts
        objectName: "toolCounts"
        visible: !!row.fields.hasCount
        anchors.right: toolSwitch.visible ? toolSwitch.left : parent.right
        anchors.rightMargin: toolSwitch.visible ? 10 : 0
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        // One text for a screen reader: the count and the day of the last call, explained.
        Accessible.role: Accessible.StaticText
        Accessible.name: [row.fields.count || "", row.fields.lastUsed || ""].filter(part => part !== "").join(", ")
        Accessible.description: row.fields.countHelp || ""
        PlainLabel {
            objectName: "toolCount"
            anchors.right: parent.right
            text: row.fields.count || ""
            font: Theme.monoFont(11)
            color: row.fields.countActive ? row.theme.textSecondary : row.theme.textTertiary
        }
        PlainLabel {
            objectName: "toolLastUsed"
            visible: text !== ""
            anchors.right: parent.right
            text: row.fields.lastUsed || ""
            font: Theme.font(10.5)
            color: row.theme.textTertiary
        }
    }
    // The count column's hover lies over the column, beside it in the row: inside the column, an
    // item as large as the column would make the column grow without end.
    MouseArea {
        id: countHover
        visible: counts.visible
        anchors.fill: counts
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        PlainToolTip {
            visible: countHover.containsMouse
            text: row.fields.countHelp || ""
        }
    }
    MiniSwitch {
        id: toolSwitch
        objectName: "toolSwitch"
        visible: !!row.fields.hasFlip
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        isOn: !!row.fields.flipOn
        help: row.fields.flipHelp || ""
        spoken: row.fields.flipSpoken || ""
        theme: row.theme
        onClicked: row.card.perform("flipTool", row.fields.name)
    }
}

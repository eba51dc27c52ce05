import QtQuick
import QtQuick.Controls

// The help text of an item, drawn as plain text after the pointer rests on it a moment. Declare
// it inside the item it explains, its `visible` bound to that item's hover.
ToolTip {
    id: tip

    delay: 600
    // An item that leaves its window under the pointer (a row removed by a click on its button)
    // still counts as hovered: its tip, waiting out its delay, would open in no window at all.
    readonly property bool inWindow: parent !== null && parent.Window.window !== null
    onInWindowChanged: if (!inWindow) close()
    contentItem: PlainLabel {
        objectName: "toolTipText"
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}

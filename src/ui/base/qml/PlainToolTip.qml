import QtQuick
import QtQuick.Controls

// The help text of an item, drawn as plain text after the pointer rests on it a moment. Declare
// it inside the item it explains, its `visible` bound to that item's hover.
ToolTip {
    id: tip

    delay: 600
    contentItem: PlainLabel {
        objectName: "toolTipText"
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}

import QtQuick
import Torvik.Ui

// The help text of an item that stands many times in one view (a control of each row of a long
// list): a `PlainToolTip` made only while `shown` (the pointer rests on the item), so that the view
// makes no tip for each. Declare it inside the item it explains, as a `PlainToolTip`; it shows after
// the tips' delay, as any other.
Loader {
    id: hoverTip

    property string text
    /// Whether the tip is asked for: the item's hover.
    property bool shown: false

    anchors.fill: parent
    active: shown && text !== ""
    sourceComponent: PlainToolTip {
        text: hoverTip.text
        // Asked for only once it is made: one asked for as it is made would skip its delay.
        Component.onCompleted: visible = Qt.binding(() => hoverTip.shown)
    }
}

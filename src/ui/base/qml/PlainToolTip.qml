import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The help text of an item, drawn as plain text after the pointer rests on it a moment. Declare
// it inside the item it explains, its `visible` bound to that item's hover.
//
// Every tip is the same box in the theme's colours, whichever window it opens in: they are its
// own, not its window's palette, which a window of the desktop's own colours (or one not yet given
// the theme's) would draw as a pale yellow box. The box is as wide as its text: a text wrapped at
// the window's width leaves no room beside its longest line.
//
// One tip shows at a time (that of the innermost item where a row and a control in it both have
// one), and none while a menu is open: a menu opening closes them (TipPolicy).
ToolTip {
    id: tip

    readonly property themeColors theme: Theme.colors(Appearance.scheme, false)
    /// Where set, the tip lies over this item (its text over the item's, a cut text shown whole
    /// where it is cut) instead of above its own item, over what lies above it (the row before).
    property Item over: null

    // An item that leaves its window under the pointer (a row removed by a click on its button)
    // still counts as hovered: its tip, waiting out its delay, would open in no window at all. So
    // the tip closes when its item leaves its window or the window hides (a window is hidden before
    // it goes), and one asked for meanwhile waits for ever (until the hover ends and starts again in
    // a shown window).
    readonly property bool inWindow: parent !== null && parent.Window.window !== null
                                     && parent.Window.visibility !== Window.Hidden
    onInWindowChanged: if (!inWindow) close()
    // One asked for while a menu is open waits too, until its hover starts again after the menu.
    delay: inWindow && !TipPolicy.menuOpen ? 600 : 2147483647
    // The same from C++, for a row a view drops: its QML handlers stop before it leaves its window.
    TipWindowGuard {
        popup: tip
    }
    onOpened: TipPolicy.tipOpened(tip)
    Connections {
        target: TipPolicy
        function onCloseTips() { tip.close() }
    }

    // The widest the box may be: its window, less the tip's margins.
    readonly property real roomWidth: inWindow ? parent.Window.width - Math.max(0, leftMargin) - Math.max(0, rightMargin)
                                               : 0
    contentWidth: Math.ceil(measure.contentWidth)
    contentItem: PlainLabel {
        id: label
        objectName: "toolTipText"
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.theme.textPrimary

        // The text wrapped at the room the window leaves: its longest line is as wide as the box
        // needs to be.
        PlainLabel {
            id: measure
            visible: false
            width: tip.roomWidth > 0 ? Math.max(1, tip.roomWidth - tip.leftPadding - tip.rightPadding) : 100000
            text: tip.text
            font: tip.font
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
    // The tip lies where Qt would place it (centred over its item and above it, below it where
    // there is no room above, and as far inside the window's margins as it goes) but on whole
    // pixels of the window: centred, or over an item at a fractional place, it would often lie half
    // a pixel off. Qt's software renderer takes an opaque box at a fractional place for one that
    // covers every pixel it touches, and draws nothing of what lies beneath those, while the box
    // fills only the pixels it covers more than half: a column beside the box was left undrawn,
    // black where no compositor blends the window. The box fills the tip from its corner, so the
    // tip's own place decides, and is given whole: a fraction left to its box would come back in
    // the single precision the renderer places its nodes with.
    contentHeight: Math.ceil(label.implicitHeight)
    // Its size too, in whole pixels: a whole point is not a whole pixel at one and a half times the
    // size, and the box's far edge would lie inside a pixel.
    readonly property real pixelRatio: label.Screen.devicePixelRatio > 0 ? label.Screen.devicePixelRatio : 1
    width: Math.ceil(implicitWidth * pixelRatio - 0.001) / pixelRatio
    height: Math.ceil(implicitHeight * pixelRatio - 0.001) / pixelRatio
    function place() {
        const window = inWindow ? parent.Window.window : null
        if (!window)
            return
        const ratio = pixelRatio
        const onPixel = at => Math.round(at * ratio) / ratio
        const at = parent.mapToItem(null, 0, 0)
        const left = Math.max(0, leftMargin)
        const top = Math.max(0, topMargin)
        const right = window.width - Math.max(0, rightMargin)
        const bottom = window.height - Math.max(0, bottomMargin)
        // Above the item; below it where there is no room above, unless there is less below.
        const above = at.y - height - 3
        const below = at.y + parent.height + 3
        const fitsAbove = above >= top
        const fitsBelow = below + height <= bottom
        const overAt = over ? over.mapToItem(null, 0, 0) : null
        const wanted = overAt ? Math.max(at.y, overAt.y - topPadding)
                     : fitsAbove || (!fitsBelow && at.y - top > bottom - (at.y + parent.height)) ? above : below
        const wantedX = overAt ? overAt.x - leftPadding : at.x + (parent.width - width) / 2
        const placedX = Math.max(left, Math.min(onPixel(wantedX), right - width))
        const placedY = Math.max(top, Math.min(onPixel(wanted), bottom - height))
        x = placedX - at.x
        y = placedY - at.y
    }
    onAboutToShow: place()
    onWidthChanged: if (visible) place()
    onHeightChanged: if (visible) place()
    // Qt places the tip again as its item moves.
    Connections {
        target: tip.background ? tip.background.parent : null
        function onXChanged() { if (tip.visible) tip.place() }
        function onYChanged() { if (tip.visible) tip.place() }
    }
    // Never see-through: a tip is read over whatever lies under it.
    background: Rectangle {
        objectName: "toolTipBox"
        color: tip.theme.surface
        border.color: Qt.darker(tip.theme.background, 1.6)
    }
}

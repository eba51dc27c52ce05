import QtQuick
import QtQuick.Controls
import Torvik.Ui

// Keeps the keyboard in a view whose controls come and go (the card, the ask window). While the
// keyboard is in `area`: a control that leaves the view with the focus (hidden, disabled, or its
// row gone) hands it to the next control, or to the first one when it is gone; a new `mode` (the
// switch preview coming or going) gives it to the first control of what shows now, and back in
// `homeMode` to the control that had it there (the switch that asked for the preview), or to the
// switch a written plan flipped (`returnTo`); while a switch is written it waits; a menu of
// the view gives it back to the control it opened from. (Qt leaves the keyboard on a control that
// is hidden, where its keys would go on doing what is no longer seen.) A focused control the
// scroll area hides is scrolled into view. The keyboard taken elsewhere on purpose is left there,
// and `letGo` lets it go before the view turns to something else.
Item {
    id: keeper

    /// The part of the window the keyboard moves in.
    property Item area
    /// The scroll area whose content holds controls of `area`.
    property Flickable flickable
    /// What `area` shows.
    property string mode
    /// The mode whose focused control is given the keyboard again when it shows again.
    property string homeMode
    /// While true (a switch is being written), a control that leaves takes the keyboard with it:
    /// nothing that is about to go is read out meanwhile. It is handed on once this ends.
    property bool holding: false
    /// Back in `homeMode`, the control that takes the keyboard before the one that had it there:
    /// the shown control of this spoken or object name (the switch a written plan flipped).
    property string preferred: ""

    /// The keyboard is in `area`, or in a menu opened from it, or it just fell out of it.
    property bool keyboardInside: false
    readonly property Item focused: area && area.Window.window ? area.Window.window.activeFocusItem : null
    property Item last: null
    property Item lastAtHome: null
    property bool inMenu: false

    visible: false

    function isUnder(item, above) {
        for (let at = item; at; at = at.parent) {
            if (at === above)
                return true
        }
        return false
    }
    function isInside(item) {
        return !!item && item !== area && isUnder(item, area)
    }
    function usable(item) {
        return isInside(item) && item.visible && item.enabled
    }
    /// The first control of `area` after `item` in the Tab order, round to the start; none when
    /// `area` holds none.
    function controlAfter(item) {
        return item ? FocusChain.controlAfter(item, area) : null
    }
    /// The first control of `area` in the Tab order; none when it holds none.
    function firstControl() {
        return controlAfter(area)
    }
    /// Gives the keyboard to the first control of `area`.
    function focusFirst() {
        const first = firstControl()
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    /// Hands the keyboard to the control of that name once `homeMode` shows again, when the
    /// keyboard is in `area`.
    function returnTo(key) {
        if (!keyboardInside)
            return
        preferred = key
        Qt.callLater(keeper.recover)
    }
    /// The view is about to stand for something else altogether (the card for another server):
    /// the control that has the keyboard lets it go, to no control of `area`, and none takes it
    /// again until the user gives one the keyboard. Left on a control whose row the new content
    /// fills, or handed on as that row goes, it would act on what the user never chose.
    function letGo() {
        if (!keyboardInside)
            return
        keyboardInside = false
        inMenu = false
        preferred = ""
        last = null
        lastAtHome = null
        const window = area ? area.Window.window : null
        if (!window || !isInside(focused))
            return
        // The outermost item on the way down to the control that holds the focus of the window's
        // root (the control, or the focus scope around it): without it, the root keeps the focus.
        let holder = focused
        for (let at = focused.parent; at && at !== window.contentItem; at = at.parent) {
            if (at.focus)
                holder = at
        }
        holder.focus = false
    }
    /// Asked, with the name of a control to return to that shows nowhere, to make it show (open
    /// the fold it went into): true when it will show once the view is drawn again.
    property var showControl: null
    /// Asked for the control a key names that the view knows by something of its own (an ask's
    /// id); null or none: the key is a spoken or object name.
    property var findControl: null
    function controlFor(key) {
        const own = findControl ? findControl(key) : null
        return own && usable(own) ? own : FocusChain.controlNamed(area, key)
    }
    function recover() {
        if (holding || !keyboardInside || inMenu)
            return
        const wanted = mode === homeMode && preferred !== "" ? controlFor(preferred) : null
        if (!wanted && mode === homeMode && preferred !== "" && showControl && showControl(preferred)) {
            // Looked for again once the view has drawn what shows it, the keyboard left meanwhile.
            Qt.callLater(keeper.recover)
            return
        }
        if (mode === homeMode)
            preferred = ""
        if (wanted) {
            wanted.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        if (usable(focused))
            return
        let target = null
        if (mode === homeMode && usable(lastAtHome))
            target = lastAtHome
        else if (usable(last))
            target = last
        else if (isInside(last))
            // Still there, hidden or disabled (a check that runs): the control after it.
            target = controlAfter(last)
        if (!target)
            target = firstControl()
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason)
    }
    function reveal(item) {
        if (!flickable || !flickable.contentItem || !isUnder(item, flickable.contentItem))
            return
        const box = item.mapToItem(flickable.contentItem, 0, 0, item.width, item.height)
        const margin = 8
        let y = flickable.contentY
        if (box.y - margin < y)
            y = box.y - margin
        else if (box.y + box.height + margin > y + flickable.height)
            y = box.y + box.height + margin - flickable.height
        flickable.contentY = Math.max(0, Math.min(y, flickable.contentHeight - flickable.height))
    }

    onFocusedChanged: {
        if (isInside(focused)) {
            keyboardInside = true
            inMenu = false
            last = focused
            if (mode === homeMode)
                lastAtHome = focused
            reveal(focused)
            return
        }
        const overlay = area ? area.Overlay.overlay : null
        if (focused && overlay && isUnder(focused, overlay)) {
            // A menu or warning of the view has it for a while.
            inMenu = keyboardInside
            return
        }
        const window = area ? area.Window.window : null
        const fellOut = !focused || (window && focused === window.contentItem) || focused === area
        fellFromMenu = inMenu
        inMenu = false
        if (!fellOut || !keyboardInside) {
            // Taken elsewhere on purpose (another control, another window).
            keyboardInside = false
            return
        }
        // Looked at once the change is done: a row that goes is out of the view only then.
        Qt.callLater(keeper.fellOut)
    }
    property bool fellFromMenu: false
    function fellOut() {
        if (usable(focused))
            return
        if (usable(last) && !fellFromMenu) {
            // Its control is still there: the keyboard was taken away on purpose.
            keyboardInside = false
            return
        }
        // The focused control left the view, or the menu it opened closed: the keyboard stays.
        recover()
    }
    onModeChanged: if (keyboardInside) Qt.callLater(keeper.recover)
    onHoldingChanged: if (!holding && keyboardInside) Qt.callLater(keeper.recover)
    Connections {
        target: keeper.isInside(keeper.focused) ? keeper.focused : null
        function onVisibleChanged() {
            if (!keeper.usable(keeper.focused))
                Qt.callLater(keeper.recover)
        }
    }
}

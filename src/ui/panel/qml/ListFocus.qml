import QtQuick
import Torvik.Ui

// The keyboard of a list that is one stop of the Tab order, with controls inside it that Tab
// reaches after it (config paths, the fold of turned-off servers). A list is a focus scope: it
// keeps the control inside that had the keyboard last and hands it the keyboard whenever the list
// takes it, so that Tab into the list would land on that control and leave no place where the
// arrows and Return act on the list's selection. Here the control is let go as soon as the
// keyboard leaves the list.
Item {
    id: keeper

    property Item list
    readonly property Item focused: list && list.Window.window ? list.Window.window.activeFocusItem : null
    /// The list itself has the keyboard, not a control inside it.
    readonly property bool hasKeyboard: !!list && list.activeFocus && focused === list
    /// The control inside the list that has or last had the keyboard.
    property Item inner: null

    visible: false

    function inside(item) {
        for (let above = item ? item.parent : null; above; above = above.parent) {
            if (above === list)
                return true
        }
        return false
    }
    function forget() {
        // Each focus scope on the way (a loader) keeps its own part of the way down.
        for (let at = inner; at && at !== list; at = at.parent)
            at.focus = false
        inner = null
    }
    /// The list took the keyboard as the panel opened, or got it back after a press of the pointer
    /// (a menu closed by a press outside it or a click on one of its items), not by a key: it draws
    /// no focus ring until a key brings the keyboard to it again or the keyboard goes elsewhere.
    property bool quiet: false
    // Read from the start, so that the presses are watched before the first one.
    readonly property bool pointerLast: !LastInput.byKeys

    /// Gives the list itself the keyboard; `quietly` as the panel opens.
    function take(quietly) {
        forget()
        quiet = !!quietly
        list.forceActiveFocus(Qt.OtherFocusReason)
    }

    onFocusedChanged: {
        if (focused && focused !== list)
            quiet = false
        else if (focused === list && pointerLast)
            quiet = true
        if (focused && focused !== list && inside(focused))
            inner = focused
        else if (focused !== list)
            forget()
    }
}

import QtQuick
import Torvik.Ui

// Hands the keyboard on when the control inside `area` that has it goes (hidden or disabled, as a
// link is once pressed): to the next control of `area` in the Tab order, as Tab would take it. Qt
// leaves the keyboard on the hidden control, where keys would go on pressing what is no longer
// seen and a screen reader finds nothing.
Item {
    id: handOn

    property Item area
    /// While true the keyboard is on its way to a control the view places once it is drawn (the row
    /// of a server "Undo hide" brought back): the control that went keeps it until then.
    property bool holding: false
    readonly property Item focused: area && area.Window.window ? area.Window.window.activeFocusItem : null
    readonly property bool focusedGone: isInside(focused) && !(focused.visible && focused.enabled)

    visible: false

    function isInside(item) {
        for (let at = item ? item.parent : null; at; at = at.parent) {
            if (at === area)
                return true
        }
        return false
    }
    function passOn() {
        if (!focusedGone || holding)
            return
        const next = FocusChain.controlAfter(focused, area)
        if (next)
            next.forceActiveFocus(Qt.TabFocusReason)
    }

    // Looked at once the change is done: what else goes with the control is gone only then.
    onFocusedGoneChanged: if (focusedGone) Qt.callLater(handOn.passOn)
}

import QtQuick

// Gives the keyboard back to the control that had it when a menu, a dialog or a field lets it go:
// Qt then leaves it with the window itself, where no key reaches the controls and a screen reader
// finds nothing, and Escape goes on to close the window. The trail keeps the controls inside
// `area` that had the keyboard, the latest last, and hands it to the latest of them that still
// shows; with none, it says so (`nothingShows`) for the owner to place the keyboard.
Item {
    id: trail

    property Item area
    /// Whether the keyboard a menu, dialog or field lets go is given back; false while the area
    /// goes (the window it is in closes).
    property bool restores: true
    readonly property Item focusNow: area && area.Window.window ? area.Window.window.activeFocusItem : null
    property var items: []

    /// No control of the trail shows any more: the keyboard is the owner's to place.
    signal nothingShows()

    visible: false

    function holds(item) {
        for (let above = item; above; above = above.parent) {
            if (above === area)
                return true
        }
        return false
    }
    /// The control that has the keyboard, or that gets it back once a menu or dialog let it go.
    function latest() {
        const window = area ? area.Window.window : null
        const now = window ? window.activeFocusItem : null
        if (now && now !== window.contentItem && holds(now))
            return now
        for (let i = items.length - 1; i >= 0; --i) {
            const item = items[i]
            if (item && item.visible && item.enabled && holds(item))
                return item
        }
        return null
    }
    function restore() {
        const window = area ? area.Window.window : null
        if (!window || !window.visible || !restores)
            return
        const now = window.activeFocusItem
        if (now !== null && now !== window.contentItem)
            return
        for (let i = items.length - 1; i >= 0; --i) {
            const item = items[i]
            if (item && item.visible && item.enabled && holds(item)) {
                item.forceActiveFocus()
                return
            }
        }
        trail.nothingShows()
    }
    onFocusNowChanged: {
        const item = focusNow
        const window = area ? area.Window.window : null
        if (window && item === window.contentItem) {
            Qt.callLater(restore)
        } else if (item && item !== area && holds(item)) {
            const kept = items.filter(other => other && other !== item)
            kept.push(item)
            items = kept.slice(-8)
        }
    }
}

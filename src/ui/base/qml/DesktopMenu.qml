import QtQuick
import QtQuick.Controls
import Torvik.Ui

// A menu in a window of its own above the desktop, for a view whose window is too small to hold
// it (a desktop widget's): whole, with its border, on the screen at the point it is opened at and
// growing away from it, whatever the edges of the view's window. A choice, Escape, a press
// anywhere else or the keyboard going to another window closes it. Fill it with PlainMenuItems.
MenuWindow {
    id: host

    default property alias content: menu.contentData
    /// The menu inside.
    readonly property alias menu: menu
    /// What a screen reader calls the menu.
    property alias accessibleName: menu.accessibleName
    /// The menu has closed, and its window with it.
    signal menuClosed()

    width: Math.max(1, Math.ceil(menu.width))
    height: Math.max(1, Math.ceil(menu.implicitHeight))
    color: menu.palette.base
    title: accessibleName

    /// Opens the menu at (x, y) in `item`, where the pointer is.
    function popupAt(item, x, y) {
        openAt(item, x, y, false)
    }
    /// Opens the menu at (x, y) in `item` as a key or a screen reader's press asks for it, its
    /// first item taking the keyboard.
    function openByKeys(item, x, y) {
        openAt(item, x, y, true)
    }
    function openAt(item, x, y, byKeys) {
        transientParent = item.Window.window
        // In the look as it is now (the desktop's may have changed since the menu was made).
        Appearance.applyTo(host)
        // The press guard of an opening at the pointer is the window's here: that point lies
        // outside it.
        menu.placedAtPointer = true
        menu.firstTakesKeys = byKeys
        showAt(item.mapToGlobal(x, y), !byKeys)
        menu.open()
    }

    onDismissed: menu.close()

    // The keys a compositor leaves with the window under the popup (weston does).
    onStrayKey: (key, modifiers) => menu.takeStrayKey(key, modifiers)

    PlainMenu {
        id: menu
        parent: host.contentItem
        x: 0
        y: 0
        widthRoom: host.roomWidth
        onClosed: {
            host.hide()
            host.menuClosed()
        }
    }
}

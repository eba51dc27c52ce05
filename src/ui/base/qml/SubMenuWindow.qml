import QtQuick
import QtQuick.Controls
import Torvik.Ui

// A sub-menu in a window of its own beside its menu, so that it is as wide as its titles (long
// paths) up to the room on the screen beside the menu, not the room the menu's window leaves. Its
// menu's item opens it (a PlainMenuItem whose `windowSubMenu` it is): resting the pointer there
// or a click, the keyboard staying with the menu; Right, Return or a screen reader's press, its
// first item taking the keyboard. Escape or Left leads back to that item; choosing an item closes
// the menu too; its menu closing, or another item of it becoming the current one, closes it. Fill
// it with PlainMenuItems (made under `menu.contentItem`, added with `menu.addItem`). Its `title`
// is its item's title in the menu, and what a screen reader calls it.
MenuWindow {
    id: host

    default property alias content: menu.contentData
    /// The menu inside.
    readonly property alias menu: menu
    /// The item of the menu that opens it, once it has.
    property Item opener: null

    grabsPointer: false
    width: Math.max(1, Math.ceil(menu.width))
    height: Math.max(1, Math.ceil(menu.implicitHeight))
    wantedWidth: menu.naturalWidth
    color: menu.palette.base

    /// Opens it beside the menu of `item`, level with the item; its first item takes the keyboard
    /// when `byKeys`.
    function openBeside(item, byKeys) {
        if (visible && menu.opened && opener === item) {
            if (byKeys) {
                requestActivate()
                menu.giveFirstItemTheKeys()
            }
            return
        }
        const parentMenu = item.menu
        const frame = parentMenu.contentItem.parent
        const corner = frame.mapToGlobal(0, 0)
        opener = item
        transientParent = item.Window.window
        menu.placedAtPointer = true
        menu.firstTakesKeys = byKeys
        showBeside(Qt.rect(corner.x, corner.y, frame.width, frame.height),
                   item.mapToGlobal(0, 0).y - menu.topPadding, byKeys)
        menu.open()
    }
    /// Closes it and gives the keyboard back to its item, which stays the menu's current one.
    function stepBack() {
        const item = opener
        leave()
        if (item && item.menu && item.menu.opened)
            item.forceActiveFocus()
    }
    /// Closes it as another item of its menu becomes the current one: the keyboard, if it had it,
    /// goes back to the menu's window.
    function leave() {
        const hadKeys = active
        menu.close()
        if (hadKeys && opener && opener.Window.window)
            opener.Window.window.requestActivate()
    }

    onSteppedBack: stepBack()
    onDismissed: menu.close()

    // An item chosen closes the menu it belongs to as well, as a sub-menu's choice does.
    Instantiator {
        model: menu.count
        delegate: Connections {
            required property int index
            target: menu.itemAt(index)
            ignoreUnknownSignals: true
            function onTriggered() {
                if (host.opener && host.opener.menu)
                    host.opener.menu.close()
            }
        }
    }
    Connections {
        target: host.opener ? host.opener.menu : null
        function onAboutToHide() { menu.close() }
    }

    PlainMenu {
        id: menu
        parent: host.contentItem
        x: 0
        y: 0
        accessibleName: host.title
        widthRoom: host.roomWidth
        // Drawn as its menu is, whatever look its own window was made with.
        drawnColors: host.opener && host.opener.menu ? host.opener.menu.palette : null
        onClosed: host.hide()
    }
}

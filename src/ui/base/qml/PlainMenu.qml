import QtQuick
import QtQuick.Controls
import Torvik.Ui

// A menu whose items draw their titles as plain text, those it makes for its sub-menus too. Fill
// it with PlainMenuItems.
//
// It is as wide as its widest item, up to the width of its window (a menu is drawn inside its
// window), or as a sub-menu up to the room where it is placed; past that the titles are cut in the
// middle, so that a path keeps its file name. Its background is opaque in every look. A sub-menu
// opens beside its menu, on the side that has room for it (the left when the right has none), cut
// to that room; it never lies over its menu's items. Opened at the pointer with `popupAt`, its
// corner lies at the pointer and it grows away from it (up and to the left in a window's bottom
// right corner), so no item lies under the pointer; a menu with sub-menus takes the side of the
// pointer that leaves them the more room. Opened by a key with `openByKeys`, its first item takes
// the keyboard. A press where the opening click was, within a double click's time of the opening
// (the second click of a double click), chooses nothing. A press outside the menu and its
// sub-menus only closes it: nothing under the press takes it. Opening, it closes every tip.
Menu {
    id: menu

    // A menu takes the presses outside it (and dims nothing), so that the press that closes it
    // does not also act on what lies under it. Its sub-menus do not: a press on their menu's items
    // must reach them.
    modal: opener === null
    dim: false

    /// The palette it draws with, its items too: its window's, or for a sub-menu in a window of its
    /// own its menu's.
    property QtObject drawnColors: parent && parent.Window.window ? parent.Window.window.palette : null
    // Qt passes no change of its window's palette on to a popup, nor one of the popup's on to the
    // items in it: they keep the colours they were made with, so a menu made with its window (a
    // config path's in the settings window) would open in the look before a theme chosen later. The
    // menu and each of its items take its colours as it opens, and again whenever they change, or
    // an item comes, while it is open.
    function takeColors() {
        if (!drawnColors)
            return
        palette = drawnColors
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item)
                item.palette = drawnColors
        }
    }
    Connections {
        target: menu.drawnColors
        enabled: menu.visible
        function onChanged() { menu.takeColors() }
    }
    onCountChanged: if (visible) takeColors()

    /// The narrowest a menu of short titles is drawn.
    property real minimumWidth: 140
    /// Whether its sub-menus are best windows of their own (SubMenuWindow), as wide as their titles
    /// beside the menu: where torvik places its windows itself, not on Wayland, where the
    /// compositor would put such a window anywhere.
    readonly property bool subMenusInWindows: !Qt.platform.pluginName.startsWith("wayland")
    /// What a screen reader calls the menu: what it is for, such as the name of the row it belongs
    /// to; a sub-menu's title unless told otherwise.
    property string accessibleName: title
    // The element a screen reader meets for the menu is the box that holds its items.
    Binding {
        target: menu.contentItem ? menu.contentItem.parent : null
        property: "Accessible.name"
        value: menu.accessibleName
    }
    // The style's list of items carries a scroll indicator, which a screen reader would meet in
    // every menu as an element without a name; it only draws where a long menu has scrolled.
    Binding {
        target: menu.contentItem && menu.contentItem.ScrollIndicator ? menu.contentItem.ScrollIndicator.vertical : null
        property: "Accessible.ignored"
        value: true
    }
    /// The width its widest item asks for (a separator takes any width it is given). An item a
    /// menu leaves out while it has it is given no height.
    readonly property real widestItem: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item && item.height !== 0 && item.text !== undefined)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest
    }
    /// The height its items ask for now.
    function itemsHeight() {
        let total = 0
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item && item.height !== 0)
                total += item.implicitHeight
        }
        return total
    }
    readonly property Item host: parent && parent.Window ? parent.Window.contentItem : null
    /// The widest the menu may be: its window's width, less the menu's margins. A menu in a window
    /// of its own is given the screen's.
    property real widthRoom: host ? host.width - Math.max(0, leftMargin) - Math.max(0, rightMargin) : Infinity
    /// The widest its sub-menus would be with room enough; 0 for a menu without sub-menus.
    readonly property real subMenuWidth: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item && item.height !== 0 && item.subMenu)
                widest = Math.max(widest, item.subMenu.naturalWidth)
        }
        return widest
    }
    /// The narrowest a sub-menu is cut to beside its menu: a path still shows its file name. With
    /// less room on either side it opens above or below its menu.
    readonly property real leastBesideWidth: 100
    /// Where the click that opened the menu was, in the window's coordinates.
    property point openedAt: Qt.point(-1000, -1000)
    property bool placedAtPointer: false
    /// Whether a press there now still belongs to the click that opened the menu.
    readonly property bool guarding: guard.running

    /// The width its items ask for, at least `minimumWidth`.
    readonly property real naturalWidth: Math.max(minimumWidth, widestItem + leftPadding + rightPadding)

    // A sub-menu's margins leave it the room where it is placed, so `widthRoom` is that room too.
    width: Math.min(widthRoom, naturalWidth)
    delegate: PlainMenuItem { }

    background: Rectangle {
        objectName: "menuBackground"
        implicitWidth: menu.minimumWidth
        implicitHeight: 20
        // A menu is read over whatever lies behind it: never see-through, whatever the palette.
        color: Qt.rgba(menu.palette.base.r, menu.palette.base.g, menu.palette.base.b, 1)
        border.color: menu.palette.mid
    }

    /// Opens the menu at the pointer, which is at (x, y) in `item`: its corner there, growing to
    /// the right and down where the window has room, else to the left or up, so that no item lies
    /// under the pointer. It keeps that corner while its items take their size.
    function popupAt(item, x, y) {
        const window = item.Window.contentItem
        if (!window) {
            popup(item, x, y)
            return
        }
        if (!overlayWindow && takesOverlayOver(item.Window.window))
            moveIntoOverlay(item.Window.window)
        openedAt = item.mapToItem(window, x, y)
        // An overlay lies over the part of the window its views stand in (the panel in its window).
        if (overlayWindow)
            openedAt = Qt.point(openedAt.x - overlayWindow.overOffset.x, openedAt.y - overlayWindow.overOffset.y)
        placedAtPointer = true
        anchored = true
        place()
        open()
        place()
    }
    // Set while the menu keeps its corner at the pointer.
    property bool anchored: false
    function place() {
        const window = anchored && parent ? parent.Window.contentItem : null
        if (!window)
            return
        const w = width
        const h = opened && height > 0 ? height : itemsHeight() + topPadding + bottomPadding
        const left = Math.max(0, leftMargin)
        const top = Math.max(0, topMargin)
        const right = window.width - Math.max(0, rightMargin)
        const bottom = window.height - Math.max(0, bottomMargin)
        // One point past the pointer where the menu grows right or down, so that its first row
        // does not start under the pointer either.
        const inside = at => Math.max(left, Math.min(at, right - w))
        const growsRight = openedAt.x + 1 + w <= right
        let px = inside(growsRight ? openedAt.x + 1 : openedAt.x - w)
        let py = openedAt.y + 1 + h <= bottom ? openedAt.y + 1 : openedAt.y - h
        py = Math.max(top, Math.min(py, bottom - h))
        if (subMenuWidth > 0) {
            // Its sub-menus open beside it: the other side of the pointer where that leaves them
            // more room and this one too little. Either way no item lies under the pointer, which
            // the menu starts below (or ends above).
            const besideRoom = at => Math.max(at - left, right - (at + w))
            const other = inside(growsRight ? openedAt.x - w : openedAt.x + 1)
            if (besideRoom(px) < subMenuWidth && besideRoom(other) > besideRoom(px))
                px = other
        }
        const placed = parent.mapFromItem(window, px, py)
        x = placed.x
        y = placed.y
    }
    onWidthChanged: place()
    onHeightChanged: place()
    onClosed: {
        anchored = false
        if (overlayWindow) {
            // The popup goes at once, so that the compositor's grab ends with the menu; the menu
            // goes home once the closing (a press in the overlay, maybe) is done with it.
            overlayWindow.hide()
            Qt.callLater(leaveOverlay)
        }
    }

    // On Wayland a window hears nothing of a press outside the application's windows, so a menu
    // drawn in the panel would stay open, and the panel with it, on a press on the desktop. There a
    // menu of its own that the pointer opens in a frameless window of the application's own (the
    // panel) is drawn, while it is open, in a see-through popup window laid over that window
    // (MenuOverlay), where it stands as it would in the window: the compositor gives the popup a
    // grab and ends it on a press elsewhere, which closes the menu (and the panel, which closes
    // with its popups, as it does on such a press on X). Opened by a key or a screen reader, where
    // the compositor has no press to tie a popup to, the menu stays in its window, where a screen
    // reader finds it; so does a menu in a popup (a grabbing popup stands on a window or on another
    // grabbing popup) and one in a window with a title bar, which the compositor places apart from
    // what the window draws.
    /// The overlay that holds the menu while it is open; none while it is in its own window.
    property MenuWindow overlayWindow: null
    /// Where the menu stands when it is not in an overlay.
    property Item home: null
    /// Whether the menu, opening now at the pointer in `window`, goes into an overlay over it.
    function takesOverlayOver(window) {
        if (!Qt.platform.pluginName.startsWith("wayland") || opener !== null || firstTakesKeys || !window)
            return false
        const type = window.flags & Qt.WindowType_Mask
        return type !== Qt.Popup && type !== Qt.ToolTip && (window.flags & Qt.FramelessWindowHint) !== 0
    }
    function moveIntoOverlay(window) {
        home = parent
        overlayWindow = overlayComponent.createObject(menu, { transientParent: window, menu: menu })
        parent = overlayWindow.contentItem
        overlayWindow.showOver()
    }
    function leaveOverlay() {
        if (!overlayWindow || visible)
            return
        const left = overlayWindow
        overlayWindow = null
        parent = home
        home = null
        left.destroy()
    }
    Component {
        id: overlayComponent
        MenuOverlay { }
    }

    /// A key the menu's window was not given, where the compositor leaves the keyboard with the
    /// window under the menu's popup (weston does): taken as the menu takes it where it has the
    /// keyboard. Up and Down move through the items that can be chosen, Return, Enter and Space
    /// choose, Escape closes.
    function takeStrayKey(key, modifiers) {
        if (modifiers !== Qt.NoModifier)
            return
        if (key === Qt.Key_Escape) {
            close()
        } else if (key === Qt.Key_Down || key === Qt.Key_Up) {
            stepCurrent(key === Qt.Key_Down ? 1 : -1)
        } else if (key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Space) {
            const item = itemAt(currentIndex)
            if (item && item.enabled && item.activeFocusOnTab)
                item.clicked()
        }
    }
    /// Makes the next item that can be chosen, that way, the current one; none past the last.
    function stepCurrent(by) {
        for (let i = currentIndex + by; i >= 0 && i < count; i += by) {
            const item = itemAt(i)
            if (item && item.enabled && item.activeFocusOnTab && item.height !== 0) {
                currentIndex = i
                return
            }
        }
    }

    /// The item of another menu that opens this one as its sub-menu; none for a menu of its own.
    readonly property Item opener: parent && parent.subMenu === menu ? parent : null

    // A sub-menu lies beside its menu: on the right where it fits there whole or the right has at
    // least the room of the left, else on the left, cut to the room of its side. Only where neither
    // side has `leastBesideWidth` does it open below the whole menu (above it where the window ends
    // first). It never lies over its menu's items: the click that opened it, or the pointer resting
    // there, is then on no item of it, and every other item of its menu stays in reach. Qt places a
    // sub-menu itself, next to its item and then pushed inside the window's margins, and does so
    // again whenever it moves or changes size; so the place is chosen here through the margins,
    // which leave the sub-menu exactly that room.
    function placeBesideOpener() {
        const window = opener.Window.contentItem
        const parentMenu = opener.menu
        const frame = parentMenu ? parentMenu.contentItem.parent : null
        if (!window || !frame)
            return
        const outer = frame.mapToItem(window, 0, 0)
        const roomRight = window.width - (outer.x + frame.width)
        const roomLeft = outer.x
        topMargin = 0
        bottomMargin = 0
        if (Math.max(roomLeft, roomRight) >= leastBesideWidth) {
            const right = roomRight >= naturalWidth || roomRight >= roomLeft
            leftMargin = right ? outer.x + frame.width : 0
            rightMargin = right ? 0 : window.width - outer.x
            return
        }
        leftMargin = 0
        rightMargin = 0
        const below = window.height - (outer.y + frame.height)
        const tall = itemsHeight() + topPadding + bottomPadding
        if (below >= tall || below >= outer.y)
            topMargin = outer.y + frame.height
        else
            bottomMargin = window.height - outer.y
    }

    onAboutToShow: {
        takeColors()
        TipPolicy.menuOpened(menu)
        if (opener) {
            placeBesideOpener()
        } else if (!placedAtPointer && parent) {
            // Opened with popup(): Qt puts the menu's corner at the pointer.
            openedAt = parent.mapToItem(null, x, y)
        }
        placedAtPointer = false
        guard.restart()
    }

    /// Opens the menu as a key (the menu key, Shift+F10, Return on its control) or a screen
    /// reader's press asks for it: at (x, y) in `item`, placed as `popupAt` places it, with its
    /// first item that can be chosen taking the keyboard, as the desktop's menus do.
    function openByKeys(item, x, y) {
        firstTakesKeys = true
        popupAt(item, x, y)
    }
    property bool firstTakesKeys: false
    onOpened: {
        if (!firstTakesKeys)
            return
        firstTakesKeys = false
        giveFirstItemTheKeys()
    }
    /// Makes the item the Down key would reach first the current one, with the keyboard:
    /// separators and disabled items are passed over.
    function giveFirstItemTheKeys() {
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item && item.enabled && item.activeFocusOnTab && item.height !== 0) {
                currentIndex = i
                return
            }
        }
    }

    Timer {
        id: guard
        interval: Qt.styleHints.mouseDoubleClickInterval
    }
    /// Whether a press at that point of the window belongs to the click that opened the menu.
    function belongsToOpening(at) {
        const reach = Qt.styleHints.startDragDistance
        return guarding && Math.abs(at.x - openedAt.x) <= reach && Math.abs(at.y - openedAt.y) <= reach
    }
}

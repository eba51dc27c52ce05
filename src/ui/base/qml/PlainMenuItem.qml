import QtQuick
import QtQuick.Controls

// A menu item whose title is drawn exactly as given. A path or a name in a menu may look like
// markup, and the style's own label would draw it as rich text; this one draws its characters.
// Its icon, when it has one, stands before the title, as the style draws it, and its key
// equivalent ("Ctrl+Q"), when it has one, at the trailing edge. It asks for the width of what it
// shows; given less, the title is cut in the middle, so that a path keeps its file name.
//
// With a `windowSubMenu` it opens that sub-menu in its window beside the menu instead of being
// chosen: after the pointer rests on it a moment, or on a click, the keyboard staying with the
// menu; on Right, Return, Space or a screen reader's press with its first item taking the
// keyboard. It closes that sub-menu when another item becomes the current one.
MenuItem {
    id: item

    /// The keys that choose the item while its menu is open, as the desktop writes them; empty for
    /// none.
    property string shortcutText: ""
    /// The sub-menu in a window of its own that the item opens (a SubMenuWindow); none for an item
    /// that is chosen.
    property QtObject windowSubMenu: null

    /// Opens the window sub-menu beside the menu; its first item takes the keyboard when `byKeys`.
    function openWindowSubMenu(byKeys) {
        if (item.windowSubMenu && item.enabled)
            item.windowSubMenu.openBeside(item, byKeys)
    }

    // Qt's items take no press from assistive technology: it chooses the item as a click does.
    Accessible.name: item.text
    Accessible.description: item.shortcutText
    Accessible.onPressAction: {
        if (!item.enabled)
            return
        if (item.windowSubMenu)
            item.openWindowSubMenu(true)
        else
            item.clicked()
    }

    Keys.onPressed: event => {
        if (!item.windowSubMenu || (event.modifiers & ~Qt.KeypadModifier) !== Qt.NoModifier)
            return
        if (event.key === Qt.Key_Right || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                || event.key === Qt.Key_Space) {
            event.accepted = true
            item.openWindowSubMenu(true)
        }
    }
    onHighlightedChanged: {
        if (!item.windowSubMenu)
            return
        if (item.highlighted && item.hovered)
            rest.restart()
        else if (!item.highlighted && item.menu && item.menu.currentIndex >= 0 && item.windowSubMenu.visible)
            item.windowSubMenu.leave()
    }
    Timer {
        id: rest
        // As long as Qt waits before it opens a sub-menu under a resting pointer.
        interval: 225
        onTriggered: if (item.highlighted && item.hovered) item.openWindowSubMenu(false)
    }

    // The style's background asks for a fixed width; the item asks for what its content needs.
    // Its arrow shows for a sub-menu in a window too.
    Component.onCompleted: {
        if (background)
            background.implicitWidth = 0
        if (arrow)
            arrow.visible = Qt.binding(() => !!item.subMenu || !!item.windowSubMenu)
    }

    // A click opens the window sub-menu rather than choosing the item.
    MouseArea {
        anchors.fill: parent
        z: 1
        enabled: !!item.windowSubMenu
        onClicked: item.openWindowSubMenu(false)
    }

    // A press that belongs to the click that opened the menu (the second click of a double
    // click) is taken here and chooses nothing.
    MouseArea {
        anchors.fill: parent
        z: 1
        enabled: !!item.menu && !!item.menu.guarding
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => mouse.accepted = item.menu.belongsToOpening(mapToItem(null, mouse.x, mouse.y))
    }

    contentItem: Item {
        readonly property real arrowPadding: (item.subMenu || item.windowSubMenu) && item.arrow ? item.arrow.width + item.spacing : 0
        readonly property real indicatorPadding: item.checkable && item.indicator ? item.indicator.width + item.spacing : 0
        readonly property bool hasIcon: item.icon.source.toString() !== ""
        readonly property real keysPadding: keys.visible ? keys.implicitWidth + 3 * item.spacing : 0

        implicitWidth: indicatorPadding + (hasIcon ? item.icon.width + item.spacing : 0) + label.implicitWidth
                       + keysPadding + arrowPadding
        implicitHeight: Math.max(label.implicitHeight, hasIcon ? item.icon.height : 0)

        Image {
            id: glyph
            objectName: "menuItemIcon"
            visible: parent.hasIcon
            x: parent.indicatorPadding
            anchors.verticalCenter: parent.verticalCenter
            width: item.icon.width
            height: item.icon.height
            sourceSize: Qt.size(width, height)
            source: item.icon.source
            fillMode: Image.PreserveAspectFit
        }
        PlainLabel {
            id: label
            objectName: "menuItemText"
            x: parent.indicatorPadding + (parent.hasIcon ? item.icon.width + item.spacing : 0)
            width: Math.max(0, parent.width - x - parent.keysPadding - parent.arrowPadding)
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font: item.font
            // As the desktop style draws its titles: light on the highlight of the item under the
            // pointer.
            color: item.down || item.highlighted ? item.palette.highlightedText : item.palette.text
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        PlainLabel {
            id: keys
            objectName: "menuItemKeys"
            visible: item.shortcutText !== ""
            anchors.right: parent.right
            anchors.rightMargin: parent.arrowPadding
            anchors.verticalCenter: parent.verticalCenter
            text: item.shortcutText
            font: item.font
            color: label.color
            opacity: item.down || item.highlighted ? 1 : 0.6
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
}

import QtQuick
import QtQuick.Controls
import Torvik.Ui

// One widget as it sits on the desktop: a rounded backdrop of its own, the widget's content
// inside the margin (faded when its snapshot is old), moved by dragging, with a menu to remove
// it or to add another. The menu opens on a right click, at the pointer, or on the menu key or
// Shift+F10, its first item taking the keyboard; it is a menu of its own above the desktop, as the
// widget's window is smaller than it. A screen reader finds the widget by its name, its texts
// inside it, and the menu's items as its actions. Tab and Shift+Tab go on to the next (or the
// previous) widget on the desktop, and to the gallery while it shows; the widget that has the
// keyboard draws the focus ring inside its edge, once a key brought it there.
AccessibleElement {
    id: placed

    required property var bridge
    property bool interactive: true

    readonly property var content: bridge.content
    readonly property var colors: bridge.colors

    width: bridge.widgetWidth
    height: bridge.widgetHeight
    focus: interactive

    Accessible.role: Accessible.Grouping
    // In the gallery it is the sample under the widget's name.
    Accessible.name: interactive ? bridge.displayName : "Sample"
    // Its menu first, never an action that takes it away on a screen reader's plain press.
    actionNames: !interactive ? [] : ["ShowMenu", "Add Widgets\u2026"].concat(bridge.canRemove() ? ["Remove Widget"] : [])
    onActionTriggered: name => {
        if (name === "ShowMenu")
            menu.openByKeys(placed, 0, 0)
        else if (name === "Remove Widget")
            placed.bridge.remove()
        else
            placed.bridge.addWidgets()
    }
    Keys.onPressed: event => {
        if (!interactive)
            return
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = true
            menu.openByKeys(placed, 0, 0)
        } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            event.accepted = true
            placed.bridge.handKeyboardOn(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
        }
    }

    Rectangle {
        objectName: "widgetBackdrop"
        anchors.fill: parent
        radius: placed.bridge.cornerRadius
        color: placed.colors.backdrop
        border.width: 1
        border.color: Qt.rgba(placed.colors.primary.r, placed.colors.primary.g, placed.colors.primary.b, 0.08)
    }

    Item {
        id: inside
        objectName: "widgetContent"
        anchors.fill: parent
        anchors.margins: placed.bridge.contentMargin
        opacity: placed.content.stale ? 0.7 : 1

        WidgetEmptyState {
            visible: placed.content.empty
            anchors.fill: parent
            colors: placed.colors
        }

        Loader {
            anchors.fill: parent
            active: !placed.content.empty
            sourceComponent: placed.bridge.kind === "status" ? statusView
                           : placed.bridge.kind === "problems" ? problemsView : agentsView
        }
    }

    Component {
        id: statusView
        StatusWidgetView {
            content: placed.content
            colors: placed.colors
        }
    }

    Component {
        id: problemsView
        ProblemsWidgetView {
            content: placed.content
            colors: placed.colors
        }
    }

    Component {
        id: agentsView
        AgentsWidgetView {
            content: placed.content
            colors: placed.colors
            family: placed.bridge.family
        }
    }

    MouseArea {
        id: handle
        objectName: "dragHandle"
        anchors.fill: parent
        enabled: placed.interactive
        acceptedButtons: Qt.LeftButton | Qt.RightButton

        property bool systemMove: false
        property point pressedAt
        property point windowAt

        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                menu.popupAt(handle, mouse.x, mouse.y)
                // The press is the menu's: its release may go to the menu's window, shown by then
                // (and holding the pointer on X11), and an area that kept this press would take
                // itself as still pressed and hear no press after it.
                mouse.accepted = false
                return
            }
            const window = placed.Window.window
            // The window manager moves the window where it can; elsewhere it follows the pointer.
            systemMove = window.startSystemMove()
            pressedAt = mapToGlobal(mouse.x, mouse.y)
            windowAt = Qt.point(window.x, window.y)
        }
        onPositionChanged: (mouse) => {
            if (systemMove)
                return
            const now = mapToGlobal(mouse.x, mouse.y)
            placed.Window.window.x = windowAt.x + now.x - pressedAt.x
            placed.Window.window.y = windowAt.y + now.y - pressedAt.y
        }
    }

    FocusRing {
        // Inside the edge: the window ends there.
        spread: -3
        radius: placed.bridge.cornerRadius - 3
        theme: Theme.colors(placed.bridge.dark ? ColorScheme.Dark : ColorScheme.Light, false)
        visible: placed.interactive && placed.activeFocus && LastInput.byKeys
    }

    // The keys come back to the widget when its menu closes, unless its item opened the gallery,
    // which takes them: the widget heard on the way would be one move too many. Looked at once the
    // item's action has run, whichever of the two comes first.
    property bool leadsToGallery: false
    function keysBack() {
        if (leadsToGallery) {
            leadsToGallery = false
            return
        }
        placed.Window.window.requestActivate()
        placed.forceActiveFocus()
    }
    Connections {
        target: menu
        function onMenuClosed() {
            if (!placed.interactive)
                return
            Qt.callLater(placed.keysBack)
        }
    }

    DesktopMenu {
        id: menu
        objectName: "widgetMenu"
        accessibleName: placed.bridge.displayName
        PlainMenuItem {
            text: "Remove Widget"
            enabled: placed.bridge.canRemove()
            onTriggered: placed.bridge.remove()
        }
        PlainMenuItem {
            text: "Add Widgets\u2026"
            onTriggered: {
                placed.leadsToGallery = true
                placed.bridge.addWidgetsLeaving(placed)
            }
        }
    }
}

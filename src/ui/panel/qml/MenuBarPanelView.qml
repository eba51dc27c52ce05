import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The panel under the tray icon: tabs, search, overview tiles, the list of the chosen tab with
// its notes, and the footer, in a fixed 380 × 560 frame over the backdrop. The whole tree is
// made anew when the theme changes, as if the panel had been closed and opened again.
Item {
    id: root

    property var panel
    /// The line the window shows under the panel, which the panel's opening says too; set by the
    /// window.
    property string windowNote: ""
    readonly property bool shown: Window.window ? Window.window.visible : false
    // The theme the tree was made for; set once, not bound, so a change can be noticed.
    property string builtTheme

    width: 380
    height: 560
    implicitWidth: 380
    implicitHeight: 560

    function opened() {
        if (panel)
            panel.perform("panelOpened")
    }
    function closed() {
        if (panel)
            panel.perform("panelClosed")
    }

    // Keys no control used go to the panel (selection, opening, copying, search), with whether a
    // text item has the focus (its caret keys and its own selection stay its own). Control-Tab
    // turns to the other tab, as tab pages do. The arrows that move the selection bring the
    // keyboard to the list, unless it is in a text: there Return opens the selected row's card,
    // and a screen reader hears the row the arrows chose.
    Keys.onPressed: event => {
        if (!panel)
            return
        if ((event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) && (event.modifiers & Qt.ControlModifier)) {
            panel.perform("setTab", panel.view.tab === "agents" ? "servers" : "agents")
            event.accepted = true
            return
        }
        const focused = Window.activeFocusItem
        const inText = !!focused && focused.selectedText !== undefined
        if (panel.handleKey(event.key, event.modifiers, event.text, inText,
                            inText && focused.selectedText.length > 0)) {
            event.accepted = true
            const arrow = event.key === Qt.Key_Up || event.key === Qt.Key_Down || event.key === Qt.Key_Left
                          || event.key === Qt.Key_Right
            if (arrow && !inText && tree.item)
                tree.item.takeKeyboardToList()
        }
    }

    // The items of the panel that had the keyboard focus, the latest last. A menu, a dialog or the
    // search field that lets the focus go leaves it with the window itself, where no key reaches
    // the panel: it comes back to the latest of these that is still shown.
    property var focusTrail: []
    readonly property Item focusNow: Window.activeFocusItem

    function holds(item) {
        for (let above = item; above; above = above.parent) {
            if (above === root)
                return true
        }
        return false
    }
    function restoreFocus() {
        const now = Window.activeFocusItem
        if (!shown || (now !== null && now !== Window.contentItem))
            return
        for (let i = focusTrail.length - 1; i >= 0; --i) {
            const item = focusTrail[i]
            if (item && item.visible && item.enabled && holds(item)) {
                item.forceActiveFocus()
                return
            }
        }
        tree.forceActiveFocus()
    }
    onFocusNowChanged: {
        const item = focusNow
        if (item === Window.contentItem) {
            Qt.callLater(restoreFocus)
        } else if (item && item !== root && holds(item)) {
            const trail = focusTrail.filter(kept => kept && kept !== item)
            trail.push(item)
            focusTrail = trail.slice(-8)
        }
    }

    FocusHandOn {
        area: root
    }

    onShownChanged: shown ? opened() : closed()
    Component.onCompleted: {
        builtTheme = Appearance.themeRaw
        Appearance.apply()
        if (shown)
            opened()
    }
    Connections {
        target: Appearance
        function onThemeChanged() {
            if (root.builtTheme === Appearance.themeRaw)
                return
            root.closed()
            tree.active = false
            root.builtTheme = Appearance.themeRaw
            tree.active = true
            root.opened()
            Appearance.apply()
        }
    }
    WindowReader {
        objectName: "windowReader"
    }
    Loader {
        id: tree
        anchors.fill: parent
        focus: true
        sourceComponent: PanelContent {
            panel: root.panel
            windowNote: root.windowNote
        }
    }
}

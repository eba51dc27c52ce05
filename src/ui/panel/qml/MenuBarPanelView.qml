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

    /// Set by the window as the panel goes: the keyboard a menu lets go then is not given back
    /// (the window the menu's choice opened has it, or torvik quits).
    property bool closing: false

    // Once the opening is drawn (its tab, the rows of what came while the panel was closed), the
    // keyboard goes to the list shown: a screen reader hears that list alone, not first the list
    // the panel had when it closed.
    function opened() {
        if (!panel)
            return
        panel.perform("panelOpened")
        whenDrawn(() => {
            if (tree.item && !keyboardAwaitsCompanion)
                tree.item.opening()
        })
    }
    /// Set by the window where it opens for a card whose control takes the keyboard (an ask opened
    /// from its notification): the list does not take it first, to be heard before that control.
    property bool keyboardAwaitsCompanion: false
    function closed() {
        if (panel)
            panel.perform("panelClosed")
    }

    // What waits for the drawing of the panel's latest changes, in the order asked.
    property var drawnActions: []
    /// Runs `action` once the panel's latest changes are drawn: at once when they are.
    function whenDrawn(action) {
        if (!panel || !panel.drawingDue) {
            action()
            return
        }
        drawnActions = drawnActions.concat([action])
    }
    Connections {
        target: root.panel
        function onDrawingDueChanged() {
            if (root.panel.drawingDue)
                return
            const due = root.drawnActions
            root.drawnActions = []
            for (const action of due)
                action()
        }
    }

    // Keys no control used go to the panel (selection, opening, copying, search), with whether a
    // text item has the focus (its caret keys and its own selection stay its own). Control-Tab
    // turns to the other tab, as tab pages do, and the keyboard goes with it to the new page's
    // list (the list it was in is gone with its page); it stays in the search field and on the
    // tab strip. The arrows that move the selection bring the keyboard to the list, unless it is
    // in a text: there Return opens the selected row's card, and a screen reader hears the row
    // the arrows chose.
    Keys.onPressed: event => {
        if (!panel)
            return
        const focused = Window.activeFocusItem
        const inText = !!focused && focused.selectedText !== undefined
        if ((event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) && (event.modifiers & Qt.ControlModifier)) {
            if (tree.item)
                tree.item.keyboardAfterTabTurn = inText ? "" : tree.item.holdsTabStrip(focused) ? "tabs" : "list"
            panel.perform("setTab", panel.view.tab === "agents" ? "servers" : "agents")
            event.accepted = true
            return
        }
        // Return in the search closes it: the keyboard lands on the row it opens the card of, in
        // the whole list again; with no row selected, a screen reader hears that the search closed.
        const closesSearch = (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                             && !!panel.view.isSearchOpen
                             && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
        const chosen = panel.view.selectedName || ""
        if (panel.handleKey(event.key, event.modifiers, event.text, inText,
                            inText && focused.selectedText.length > 0)) {
            event.accepted = true
            if (closesSearch)
                whenDrawn(() => {
                    if (!tree.item)
                        return
                    if (chosen !== "")
                        tree.item.takeKeyboardToList()
                    else
                        tree.item.say("Search closed.")
                })
            const arrow = event.key === Qt.Key_Up || event.key === Qt.Key_Down || event.key === Qt.Key_Left
                          || event.key === Qt.Key_Right
            // Once the new selection is drawn: the list takes the keyboard with that row selected,
            // the one row a screen reader hears, not first the row selected before.
            if (arrow && !inText)
                whenDrawn(() => {
                    if (tree.item)
                        tree.item.takeKeyboardToList()
                })
        }
    }

    // A menu, a dialog or the search field that lets the keyboard go gives it back to the control
    // of the panel that had it last, else to the tab shown.
    FocusTrail {
        id: focusTrail
        area: root
        restores: !root.closing
        onNothingShows: tree.forceActiveFocus()
    }
    // A server hidden from the keyboard (its row's menu, opened in the list) hands the keyboard to
    // "Undo hide" while it is offered, where a screen reader reads it; the list takes it back after.
    readonly property string undoHideName: panel && panel.view ? panel.view.undoHideName || "" : ""
    onUndoHideNameChanged: if (undoHideName !== "") Qt.callLater(offerUndoToKeyboard)
    function offerUndoToKeyboard() {
        if (undoHideName !== "" && tree.item && tree.item.holdsList(focusTrail.latest()))
            tree.item.focusUndoHide()
    }

    FocusHandOn {
        area: root
        holding: !!tree.item && tree.item.keyboardOnItsWay
    }

    /// Gives the keyboard to the list of the tab shown (the window calls it when the arrows pressed
    /// in the card bring the keyboard back).
    function takeKeyboardToList() {
        if (tree.item)
            tree.item.takeKeyboardToList()
    }
    /// The card hid with the keyboard (the window calls it): once what hid it is drawn, the keyboard
    /// goes to "Undo hide" where the card went because its server was hidden (no server is selected
    /// then), else to the list, where its row is heard. The window is activated only then: as it
    /// becomes active, it says which control has its keyboard.
    function takeKeyboardBackFromCard() {
        whenDrawn(() => {
            if (root.closing)
                return
            if (tree.item) {
                if (undoHideName !== "" && (panel.view.selectedName || "") === "")
                    tree.item.focusUndoHide()
                else
                    tree.item.takeKeyboardToList()
            }
            if (root.Window.window)
                root.Window.window.requestActivate()
            root.keyboardPlaced()
        })
    }
    /// The keyboard that came back from the card is on the control it lands on.
    signal keyboardPlaced()
    /// A key closed the card while the keyboard was in the panel (the window calls it): where it is
    /// in the list, the selected row is heard again, in view, as where it is.
    function cardClosedByKey() {
        whenDrawn(() => {
            if (tree.item && !root.closing)
                tree.item.tellSelectedRow()
        })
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

import QtQuick
import QtQuick.Controls
import Torvik.Ui

// What the panel shows, top to bottom, each part in a slot of fixed height but the list's: tabs 42,
// search 34 (while open), rule 1, tiles 78, the list in what is left (408 of the panel's 560, 374
// with the search), rule 1, footer 30. On a screen lower than the panel the window is made lower,
// and only the list shrinks (it scrolls), so the footer stays on the screen.
Item {
    id: content

    property var panel
    readonly property var view: panel ? panel.view : ({})
    readonly property themeColors theme: Appearance.colors
    readonly property bool isAgents: view.tab === "agents"
    readonly property string searchPlaceholder: isAgents ? "Search agents or servers" : "Search servers or tools"
    focus: true

    /// The height of the slots around the list but the search's: tabs, rules, tiles and footer.
    readonly property int fixedHeight: 42 + 1 + 78 + 1 + 30

    // Set for 1.6 seconds after copying problems.
    property string copiedNote: ""
    /// The line the window shows under the panel (that no tray is available), or none.
    property string windowNote: ""

    // At each opening the keyboard goes to the list of the tab shown (unless the search field has
    // it; `opening`, once the opening is drawn), and a screen reader is told
    // what the panel's notes and the window's line say, once the window has the keyboard: the
    // desktop reads nothing of a window but its name and the control that has the keyboard.
    readonly property string usageNoteWords: "The call counts beside servers come from your agents' chat history on this computer, read only here. To stop it, turn Usage counts off in Settings > General."
    readonly property string welcomeWords: "torvik checks the MCP servers your agents use. A red diamond is broken, an amber ring needs a look. Click the row to see why and what to do.\n"
                                           + (!panel || panel.hasTray
                                              ? "It lives in the tray: click its icon to open this panel; right-click it, or use the gear below, for Settings and Quit."
                                              : "This desktop has no tray: the line at the bottom says how to open this panel again; use the gear below for Settings and Quit.")
    property bool greeted: false
    function greet() {
        const window = content.Window.window
        if (greeted || !window || !window.active)
            return
        greeted = true
        const words = []
        if (view.showsUsageNote)
            words.push(usageNoteWords)
        if (view.showsWelcome)
            words.push(welcomeWords.replace("\n", " "))
        if (windowNote !== "")
            words.push(windowNote)
        announcer.say(words.join(" "))
    }
    Component.onCompleted: Qt.callLater(greet)
    /// The panel opened, and its opening is drawn.
    function opening() {
        // An open search field keeps the keyboard it took as it showed.
        if (!view.isSearchOpen) {
            takeKeyboardToList(true)
            keyboardOwedToList = !listShown
        }
    }
    // A list with no rows yet (at a first start, before the first results) is hidden, and the
    // keyboard it could not take went on to the footer: it comes to the list as soon as the list
    // shows, unless a key was pressed meanwhile.
    property bool keyboardOwedToList: false
    readonly property bool listShown: isAgents ? !!agentList.item && !agentList.item.isEmpty : !serverList.isEmpty
    onListShownChanged: if (listShown && keyboardOwedToList) Qt.callLater(payKeyboardToList)
    function payKeyboardToList() {
        if (!keyboardOwedToList || !listShown)
            return
        keyboardOwedToList = false
        takeKeyboardToList(true)
    }
    Keys.onPressed: event => {
        keyboardOwedToList = false
        event.accepted = false
    }
    Connections {
        target: content.Window.window
        function onActiveChanged() { content.greet() }
    }
    // The window's line can come, or change, after the panel has said its notes (the shortcut that
    // opens the panel is taken only after the panel has opened): the new line is said then.
    onWindowNoteChanged: {
        if (greeted && windowNote !== "")
            announcer.say(windowNote)
    }
    Announcer {
        id: announcer
        objectName: "panelAnnouncer"
    }
    /// Says `words` to a screen reader, the keyboard left where it is.
    function say(words) {
        announcer.say(words)
    }
    /// Where the list shown has the keyboard, its selected row is heard again as where it is.
    function tellSelectedRow() {
        if (!isAgents)
            serverList.tellSelectedRow()
        else if (agentList.item)
            agentList.item.tellSelectedRow()
    }
    // What a config path's action could not do shows in the footer's line, and is said: a screen
    // reader reads no text by itself.
    Connections {
        target: content.panel ? content.panel.paths : null
        function onNoteChanged() {
            if (content.panel.paths.note !== "")
                announcer.say(content.panel.paths.note)
        }
    }

    // Once a search settles (typing has paused), a screen reader is told how many results it
    // found, or that nothing matches: once for each query, after the typing, which it does not cut.
    readonly property string query: view.query || ""
    property string queryHeard: ""
    onQueryChanged: {
        if (query.trim() === "") {
            queryHeard = ""
            searchSettles.stop()
        } else {
            searchSettles.restart()
        }
    }
    Timer {
        id: searchSettles
        interval: 900
        onTriggered: content.sayResults()
    }
    function sayResults() {
        if (query.trim() === "" || query === queryHeard)
            return
        queryHeard = query
        let count = 0
        if (isAgents) {
            count = panel.agentRows.count
        } else {
            const rows = panel.serverRows
            for (let i = 0; i < rows.count; ++i)
                count += rows.get(i, "kind") === "server" ? 1 : 0
        }
        if (count === 0) {
            const empty = isAgents ? view.agentsEmpty : view.serversEmpty
            announcer.say(empty ? empty.spoken : "")
            return
        }
        const noun = isAgents ? "agent" : "server"
        announcer.say(count === 1 ? "1 " + noun + " matches" : count + " " + noun + "s match")
    }

    /// Gives the keyboard to the list of the tab shown, which the arrow keys act on; `quietly` as
    /// the panel opens, without a focus ring until a key moves it.
    function takeKeyboardToList(quietly) {
        if (isAgents) {
            if (agentList.item)
                agentList.item.takeKeyboard(quietly)
        } else {
            serverList.takeKeyboard(quietly)
        }
    }

    /// Where the keyboard goes once the tab has turned: "list", "tabs" or nowhere new ("").
    property string keyboardAfterTabTurn: ""
    function holdsTabStrip(item) {
        for (let at = item; at; at = at.parent) {
            if (at === tabControl)
                return true
        }
        return false
    }
    // Looked at once the new page is made. A page without a list (its empty state) leaves the
    // keyboard on the strip, where a screen reader hears the tab that was chosen.
    function handOverAfterTabTurn() {
        const where = keyboardAfterTabTurn
        keyboardAfterTabTurn = ""
        if (where === "list")
            takeKeyboardToList()
        const listHasIt = isAgents ? !!agentList.item && agentList.item.hasKeyboard : serverList.hasKeyboard
        if (where === "tabs" || (where === "list" && !listHasIt))
            tabControl.focusSelected()
    }
    onIsAgentsChanged: if (keyboardAfterTabTurn !== "") Qt.callLater(handOverAfterTabTurn)

    /// Whether the item is a list or a control inside one.
    function holdsList(item) {
        for (let at = item; at; at = at.parent) {
            if (at === listArea)
                return true
        }
        return false
    }
    function focusUndoHide() {
        footer.focusUndoHide()
    }
    // The offer of an undo ends (five seconds on and a few seconds after the keyboard left "Undo
    // hide"): "Undo hide" goes, and the keyboard it had goes back to the list.
    readonly property bool offersUndo: (view.undoHideName || "") !== ""
    onOffersUndoChanged: {
        if (offersUndo || !footer.undoHasKeyboard)
            return
        // Undone: the rows drawn with the offer's end hold the server again.
        if (undoneName !== "")
            landOnUndone(true)
        else
            takeKeyboardToList()
    }
    // Whether the server just hidden is still listed: a broken server stays in "Needs you" while
    // it is broken, which "Undo hide" says.
    readonly property bool hiddenStaysListed: {
        const name = view.undoHideName || ""
        const rows = panel ? panel.serverRows : null
        for (let i = 0; name !== "" && rows && i < rows.count; ++i) {
            if (rows.get(i, "kind") === "server" && rows.get(i, "name") === name)
                return true
        }
        return false
    }
    // "Undo hide" pressed: a screen reader hears that the server is shown again, and once it is
    // back in the list drawn, the keyboard goes to its row.
    property string undoneName: ""
    /// The keyboard is on its way to a row the list draws next (the one "Undo hide" brings back).
    readonly property bool keyboardOnItsWay: undoneName !== "" || serverList.keyboardAwaits !== ""
    function undoneHide(name) {
        announcer.say(name + " is shown again.")
        undoneName = name
        Qt.callLater(landOnUndone)
    }
    function landOnUndone(drawn) {
        const name = undoneName
        if (name === "" || !panel || (panel.drawingDue && !drawn))
            return
        undoneName = ""
        if (isAgents)
            takeKeyboardToList()
        else
            serverList.selectByKeys(name)
    }
    Connections {
        target: content.panel
        function onDrawingDueChanged() {
            if (!content.panel.drawingDue && content.undoneName !== "")
                content.landOnUndone()
        }
    }

    /// What a screen reader says of the row selected in the list shown.
    readonly property string spokenSelection: isAgents ? (agentList.item ? agentList.item.spokenSelection : "")
                                                       : serverList.spokenSelection

    function copyAllProblems() {
        const count = panel.perform("copyAllProblems")
        if (count < 1)
            return
        copiedNote = "Copied " + count + " problem" + (count === 1 ? "" : "s")
        // Each copy clears the note 1.6 seconds after itself; an earlier timer is not stopped.
        noteTimer.createObject(content)
    }

    Component {
        id: noteTimer
        Timer {
            interval: 1600
            running: true
            onTriggered: {
                content.copiedNote = ""
                destroy()
            }
        }
    }

    PanelBackdrop {
        objectName: "backdrop"
        anchors.fill: parent
        scheme: Appearance.scheme
        isGlass: Appearance.isGlass
        cornerRadius: content.view.inGlassPanel ? 16 : 0
        clearsHostWindow: true
    }
    Column {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "tabSlot"
            width: parent.width
            height: 42
            // The control is 28 tall: the slot keeps its 42 points with 7 above and below.
            PanelTabControl {
                id: tabControl
                objectName: "tabs"
                x: 12
                y: 7
                width: parent.width - 24
                theme: content.theme
                // Follows the panel's tab after a click has set it too.
                Binding on tab {
                    value: content.view.tab || "servers"
                }
                onTabChanged: if (tab !== content.view.tab) content.panel.perform("setTab", tab)
            }
        }
        Item {
            objectName: "searchSlot"
            visible: !!content.view.isSearchOpen
            width: parent.width
            height: visible ? 34 : 0
            Loader {
                active: parent.visible
                x: 12
                width: parent.width - 24
                height: 26
                sourceComponent: PanelSearchField {
                    objectName: "searchField"
                    panel: content.panel
                    theme: content.theme
                    placeholder: content.searchPlaceholder
                    query: content.view.query || ""
                    focusRequest: content.view.searchFocusRequest || 0
                    selectionSpoken: content.spokenSelection
                }
            }
        }
        Rectangle {
            objectName: "topRule"
            width: parent.width
            height: 1
            color: content.theme.divider
        }
        Item {
            objectName: "tilesSlot"
            width: parent.width
            height: 78
            OverviewTilesView {
                objectName: "tiles"
                x: 10
                y: 10
                width: parent.width - 20
                height: 62
                theme: content.theme
                readonly property var o: content.view.overview || ({})
                inUse: o.inUse || 0
                toolsOff: o.toolsOff || 0
                toolsTotal: o.toolsTotal || 0
                needYou: o.needYou || 0
                hasBroken: !!o.hasBroken
                needLine: o.needLine || ""
                checkingLine: o.checkingLine || ""
                inUseLine: o.inUseLine || ""
                toolsOffLine: o.toolsOffLine || ""
                toolsOffSpoken: o.toolsOffSpoken || ""
            }
        }
        Column {
            objectName: "contentRegion"
            width: parent.width
            height: Math.max(0, content.height - content.fixedHeight - (content.view.isSearchOpen ? 34 : 0))
            clip: true

            Item {
                id: listArea
                objectName: "listArea"
                width: parent.width
                height: parent.height - usageNote.height - welcome.height
                ServerListView {
                    id: serverList
                    anchors.fill: parent
                    visible: !content.isAgents
                    panel: content.panel
                    theme: content.theme
                }
                Loader {
                    id: agentList
                    anchors.fill: parent
                    active: content.isAgents
                    sourceComponent: AgentsListView {
                        panel: content.panel
                        theme: content.theme
                    }
                }
            }
            PanelNoteCard {
                id: usageNote
                objectName: "usageNote"
                visible: !!content.view.showsUsageNote
                height: visible ? implicitHeight : 0
                width: parent.width
                theme: content.theme
                Column {
                    width: parent.width
                    spacing: 6
                    SpokenLabel {
                        objectName: "usageNoteText"
                        width: parent.width
                        text: content.usageNoteWords
                        font: Theme.caption
                        color: content.theme.textPrimary
                        wrapMode: Text.Wrap
                    }
                    Row {
                        anchors.right: parent.right
                        spacing: 12
                        LinkButton {
                            objectName: "usageTurnOff"
                            title: "Turn Off"
                            // Heard as what it acts on: the button says only "Turn Off".
                            Accessible.name: "Turn off usage counts"
                            Accessible.description: "Turn usage counts off and hide this note"
                            theme: content.theme
                            onClicked: content.panel.perform("usageNoteTurnOff")
                        }
                        LinkButton {
                            objectName: "usageOK"
                            title: "OK"
                            Accessible.name: "OK, keep usage counts"
                            Accessible.description: "Keep usage counts on and hide this note"
                            theme: content.theme
                            onClicked: content.panel.perform("usageNoteOK")
                        }
                    }
                }
            }
            PanelNoteCard {
                id: welcome
                objectName: "welcome"
                visible: !!content.view.showsWelcome
                height: visible ? implicitHeight : 0
                width: parent.width
                theme: content.theme
                Item {
                    width: parent.width
                    height: welcomeText.implicitHeight
                    SpokenLabel {
                        id: welcomeText
                        objectName: "welcomeText"
                        width: parent.width - welcomeOK.width - 8
                        // Without a tray the note under the footer says how to open the panel again.
                        text: content.welcomeWords
                        font: Theme.caption
                        color: content.theme.textPrimary
                        wrapMode: Text.Wrap
                        // A line break is read as nothing at all: the two lines run on as sentences.
                        Accessible.name: text.replace("\n", " ")
                    }
                    LinkButton {
                        id: welcomeOK
                        objectName: "welcomeOK"
                        anchors.right: parent.right
                        anchors.top: parent.top
                        title: "OK"
                        Accessible.name: "OK, hide the welcome"
                        Accessible.description: "Hide this welcome"
                        theme: content.theme
                        onClicked: content.panel.perform("welcomeOK")
                    }
                }
            }
        }
        Rectangle {
            objectName: "bottomRule"
            width: parent.width
            height: 1
            color: content.theme.divider
        }
        PanelFooter {
            id: footer
            width: parent.width
            panel: content.panel
            theme: content.theme
            hiddenStaysListed: content.hiddenStaysListed
            onUndone: name => content.undoneHide(name)
            // A copy's note, else what a config path's action could not do.
            copiedNote: content.copiedNote !== "" ? content.copiedNote
                        : content.panel && content.panel.paths ? content.panel.paths.note : ""
            onCopyAllProblems: content.copyAllProblems()
        }
    }
    ConfirmOpenDialog {
        actions: content.panel ? content.panel.paths : null
        theme: content.theme
    }
}

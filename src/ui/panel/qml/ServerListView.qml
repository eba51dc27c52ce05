import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The Servers tab: the sections with their headers and rows, the turned-off fold, or the empty
// state. The selected row is kept in view. Tab reaches the list as one control, whose arrow keys
// move the selection as they do anywhere in the panel; the menu key opens the selected row's
// menu. While the list has the keyboard, a screen reader hears the selected row as the one with
// the focus.
Item {
    id: list

    property var panel
    property themeColors theme

    readonly property var view: panel ? panel.view : ({})
    readonly property bool isEmpty: !panel || panel.serverRows.count === 0
    readonly property string selectedName: view.selectedName || ""
    /// The list itself has the keyboard, not a control inside it.
    readonly property bool hasKeyboard: listFocus.hasKeyboard

    // The index of the first server row of that exact name, or -1.
    function rowIndex(name) {
        const rows = panel.serverRows
        for (let i = 0; i < rows.count; ++i) {
            if (rows.get(i, "kind") === "server" && rows.get(i, "name") === name)
                return i
        }
        return -1
    }
    // Scrolls the least amount that shows the selected row.
    function reveal(animated) {
        if (selectedName === "" || isEmpty)
            return
        const index = rowIndex(selectedName)
        if (index < 0)
            return
        // At once: a scroll still under way would end where the rows' first guessed heights put
        // the row, short of it where the rows it passed are taller.
        if (!animated)
            scrollAnimation.stop()
        const from = listView.contentY
        // A row right under its section's heading brings the heading into sight with it: the first
        // row, reached by Home, shows "Needs you" above it.
        if (index > 0 && panel.serverRows.get(index - 1, "kind") === "header")
            listView.positionViewAtIndex(index - 1, ListView.Contain)
        listView.positionViewAtIndex(index, ListView.Contain)
        const to = listView.contentY
        if (!animated || from === to)
            return
        listView.contentY = from
        scrollAnimation.to = to
        scrollAnimation.restart()
    }

    // Scrolls the least amount that shows a control inside the list that took the keyboard.
    function revealFocused() {
        const focused = list.Window.activeFocusItem
        let inside = false
        for (let above = focused; above; above = above.parent) {
            if (above === listView.contentItem) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const top = focused.mapToItem(listView.contentItem, 0, 0).y
        if (top < listView.contentY)
            listView.contentY = top
        else if (top + focused.height > listView.contentY + listView.height)
            listView.contentY = top + focused.height - listView.height
    }
    function openSelectedMenu() {
        const index = selectedName === "" || isEmpty ? -1 : rowIndex(selectedName)
        const entry = index >= 0 ? listView.itemAtIndex(index) : null
        if (entry && entry.item)
            entry.item.openMenu()
    }
    ListFocus {
        id: listFocus
        list: listView
    }
    ReadingOrder {
        id: readingOrder
        list: listView
    }
    /// Gives the list itself the keyboard, where the arrow keys and Return act on its selection;
    /// `quietly` as the panel opens, without a focus ring. The selected row comes into view first
    /// (the search that chose it has closed, and it stands elsewhere in the whole list), so that it
    /// is made and heard as the list's focus.
    function takeKeyboard(quietly) {
        reveal(false)
        listFocus.take(quietly)
    }
    /// Selects the server as the arrows do and gives the list the keyboard with it selected; the
    /// list itself takes it where the server is not listed.
    function selectByKeys(name) {
        if (name === selectedName || rowIndex(name) < 0) {
            takeKeyboard()
            return
        }
        keyboardAwaits = name
        panel.perform("selectByKeys", name)
    }
    /// The selected row, scrolled into view, is heard again as where the keyboard is (it stayed in
    /// the list while the card beside it closed).
    function tellSelectedRow() {
        if (!hasKeyboard || selectedName === "")
            return
        reveal(false)
        const entry = listView.itemAtIndex(rowIndex(selectedName))
        if (entry && entry.item)
            entry.item.tellCurrent()
    }

    /// What a screen reader says of the selected row, as its row last said it.
    property string spokenSelection: ""

    // The fold of turned-off servers, below the rows it may hide: the list builds it only once it
    // comes into sight, so the keys that lead there scroll it into view and give it the keyboard.
    function foldIndex() {
        const rows = panel ? panel.serverRows : null
        for (let i = 0; rows && i < rows.count; ++i) {
            if (rows.get(i, "kind") === "fold")
                return i
        }
        return -1
    }
    function foldEntry() {
        const index = foldIndex()
        return index >= 0 ? listView.itemAtIndex(index) : null
    }
    function takeFold() {
        const index = foldIndex()
        if (index < 0)
            return false
        // The last entry shows with the list's margin below it, where its ring is not cut.
        if (index === panel.serverRows.count - 1)
            listView.positionViewAtEnd()
        else
            listView.positionViewAtIndex(index, ListView.Contain)
        const entry = listView.itemAtIndex(index)
        if (!entry || !entry.item)
            return false
        entry.item.forceActiveFocus(Qt.TabFocusReason)
        return true
    }
    /// Whether the keyboard is on the fold.
    function foldHasKeyboard() {
        const entry = foldEntry()
        return !!entry && !!entry.item && entry.item.activeFocus
    }
    // Once the fold opens with the keyboard on it, its rows scroll into view below it, as far as
    // the list shows them with the fold still in sight.
    function revealFoldRows() {
        const fold = foldIndex()
        const rows = panel.serverRows
        if (fold < 0 || fold + 1 >= rows.count)
            return
        const foldTop = listView.itemAtIndex(fold) ? listView.itemAtIndex(fold).y : -1
        listView.positionViewAtEnd()
        const entry = listView.itemAtIndex(fold)
        if (entry && entry.y < listView.contentY)
            listView.positionViewAtIndex(fold, ListView.Beginning)
        else if (!entry && foldTop >= 0)
            listView.contentY = foldTop
    }

    // The places the keys step over, in the list's order: the server rows and the fold.
    function stops() {
        const rows = panel ? panel.serverRows : null
        const found = []
        for (let i = 0; rows && i < rows.count; ++i) {
            const kind = rows.get(i, "kind")
            if (kind === "server" || kind === "fold")
                found.push(i)
        }
        return found
    }
    /// The server a key asked for, once its selection is drawn, takes the keyboard to the list:
    /// a screen reader hears that row alone take the focus, not the one selected before.
    property string keyboardAwaits: ""
    // Goes to the stop at that index of the model: the fold takes the keyboard; a row is selected,
    // as the arrows select, and the list takes the keyboard. The row selected already (the keys
    // went to the fold meanwhile, far from it) is in sight again at once, as a screen reader hears
    // it.
    function goToStop(index) {
        const rows = panel.serverRows
        if (rows.get(index, "kind") === "fold")
            return takeFold()
        const name = rows.get(index, "name")
        if (name === selectedName) {
            // Scrolled once the list has the keyboard: the control inside it that had it (the fold)
            // is scrolled into sight as it lets it go.
            takeKeyboard()
            reveal(false)
            return true
        }
        keyboardAwaits = name
        panel.perform("selectByKeys", name)
        return true
    }
    // How many stops one page of the list holds.
    function pageStops() {
        const selected = selectedName === "" ? -1 : rowIndex(selectedName)
        const entry = selected >= 0 ? listView.itemAtIndex(selected) : null
        const height = entry ? entry.height : 44
        return Math.max(1, Math.floor(listView.height / height) - 1)
    }
    // The list's own keys, where the list or the fold has the keyboard: Home, End and the page keys
    // over the rows and the fold; the arrows between the fold and the rows beside it, as if it were
    // one of them. The other arrows move the panel's selection, wherever the keyboard is.
    function stepKeys(event) {
        const plain = !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier))
        const onFold = foldHasKeyboard()
        if (!hasKeyboard && !onFold)
            return false
        if (event.key === Qt.Key_Tab && plain)
            return hasKeyboard && takeFold()
        const all = stops()
        if (all.length === 0)
            return false
        const fold = foldIndex()
        const here = onFold ? all.indexOf(fold) : all.indexOf(selectedName === "" ? -1 : rowIndex(selectedName))
        const homeOrEnd = (event.key === Qt.Key_Home || event.key === Qt.Key_End)
                          && !(event.modifiers & (Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier))
        let target = -1
        if (homeOrEnd)
            target = event.key === Qt.Key_Home ? 0 : all.length - 1
        else if (!plain)
            return false
        else if (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp) {
            const step = event.key === Qt.Key_PageDown ? pageStops() : -pageStops()
            target = here < 0 ? 0 : Math.max(0, Math.min(all.length - 1, here + step))
        } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
            const step = event.key === Qt.Key_Down ? 1 : -1
            const next = here < 0 ? -1 : here + step
            if (onFold) {
                // The fold keeps the keyboard at either end of the list.
                if (next >= 0 && next < all.length)
                    goToStop(all[next])
                return true
            }
            if (next < 0 || next >= all.length || all[next] !== fold)
                return false
            target = next
        } else {
            return false
        }
        return goToStop(all[target])
    }
    Connections {
        target: list.Window.window
        function onActiveFocusItemChanged() { list.revealFocused() }
    }

    onSelectedNameChanged: {
        if (selectedName === "")
            spokenSelection = ""
        reveal(true)
        if (keyboardAwaits !== "" && selectedName === keyboardAwaits)
            takeKeyboard()
        keyboardAwaits = ""
    }
    onIsEmptyChanged: if (!isEmpty) Qt.callLater(reveal, false)
    Component.onCompleted: Qt.callLater(reveal, false)

    EmptyStateView {
        objectName: "serversEmpty"
        anchors.fill: parent
        visible: list.isEmpty
        title: list.view.serversEmpty ? list.view.serversEmpty.title : ""
        detail: list.view.serversEmpty ? list.view.serversEmpty.detail : ""
        actionTitle: list.view.serversEmpty ? list.view.serversEmpty.action : ""
        theme: list.theme
        onActionTriggered: list.panel.perform("pickFilter", "all")
    }
    ListView {
        id: listView
        objectName: "serverList"
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        visible: !list.isEmpty
        clip: true
        bottomMargin: 8
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        // No row is the list's own current one: the selection is the panel's, and the keyboard
        // stays with the list rather than with a row.
        currentIndex: -1
        // Up and Down are the panel's: they move its selection, which the list follows.
        keyNavigationEnabled: false
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                event.accepted = true
                list.openSelectedMenu()
            } else if (list.stepKeys(event)) {
                event.accepted = true
            }
        }
        Accessible.role: Accessible.List
        Accessible.name: "Server list"
        // Its selected row is heard taking the focus as the list takes the keyboard, in its place.
        property bool focusHeardAsItsRow: true
        model: list.panel ? list.panel.serverRows : null
        // Never drawn, so never read.
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOff; Accessible.ignored: true }

        NumberAnimation {
            id: scrollAnimation
            target: listView
            property: "contentY"
            duration: 120
            easing.type: Easing.InOutQuad
            // The rows made on the way may be taller or shorter than guessed: the row is put in
            // sight where it ended up.
            onFinished: list.reveal(false)
        }

        delegate: Loader {
            id: entry
            required property var model
            required property int index
            // Each delegate reads its row through the model, so updates land in place.
            readonly property var row: model
            width: ListView.view.width
            // Scrolled out of the list's sight, an entry is not shown, to a screen reader either.
            visible: y + height > ListView.view.contentY && y < ListView.view.contentY + ListView.view.height
            // Which a screen reader reads when it comes to the entry, not as the list scrolls.
            property bool showingFollowsTheList: true
            Component.onCompleted: readingOrder.follow()
            onIndexChanged: readingOrder.follow()
            sourceComponent: row.kind === "header" ? headerComponent : row.kind === "fold" ? foldComponent : rowComponent

            Component {
                id: headerComponent
                Item {
                    width: entry.width
                    objectName: "sectionHeader:" + entry.row.title
                    implicitHeight: 12 + header.implicitHeight + 4
                    SectionHeader {
                        id: header
                        objectName: "sectionTitle"
                        x: 8
                        y: 12
                        width: entry.width - 16
                        title: entry.row.title
                        count: entry.row.count
                        theme: list.theme
                    }
                }
            }
            Component {
                id: foldComponent
                TurnedOffFold {
                    width: entry.width
                    readonly property bool opened: !!entry.row.isOpen
                    onOpenedChanged: if (opened && activeFocus) Qt.callLater(list.revealFoldRows)
                    // Back from the fold is the list itself, which Qt's own order passes over.
                    Keys.onBacktabPressed: list.takeKeyboard()
                    fields: entry.row
                    panel: list.panel
                    theme: list.theme
                }
            }
            Component {
                id: rowComponent
                ServerRowView {
                    id: serverRow
                    // What the row says while it is the selected one.
                    readonly property string spokenWhenSelected: entry.row.isSelected ? serverRow.Accessible.name : ""
                    width: entry.width
                    fields: entry.row
                    current: !!entry.row.isSelected && list.hasKeyboard
                    panel: list.panel
                    theme: list.theme
                    onSpokenWhenSelectedChanged: if (spokenWhenSelected !== "") list.spokenSelection = spokenWhenSelected
                    Component.onCompleted: if (spokenWhenSelected !== "") list.spokenSelection = spokenWhenSelected
                }
            }
        }
    }
    // On the list's edges, where the list clips its rows: the panel's parts around it clip what
    // lies outside, and a ring drawn further in would leave a strip where the rows scrolled past
    // it show cut. Only while the list itself has the keyboard, not a control inside it (which
    // draws its own).
    FocusRing {
        target: listView
        visible: list.hasKeyboard && listView.visible && !listFocus.quiet
        spread: 0
        x: listView.x - spread
        y: listView.y - spread
        theme: list.theme
    }
}

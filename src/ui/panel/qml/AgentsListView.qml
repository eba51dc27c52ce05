import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The Agents tab: one row per agent, a line above the first agent without problems while only
// what needs the user is shown, and the account sections below when no search is typed; or the
// tab's empty state. Tab reaches the list as one control, whose arrow keys walk and unfold the
// agents as they do anywhere in the panel, and then the controls inside it (config paths,
// agents managed online); the menu key opens the selected row's menu. While the list has the
// keyboard, a screen reader hears the selected agent or server as the one with the focus.
Item {
    id: list

    property var panel
    property themeColors theme

    readonly property var view: panel ? panel.view : ({})
    readonly property bool isEmpty: !panel || panel.agentRows.count === 0
    readonly property string expandedAgent: view.expandedAgent || ""
    readonly property string selectedName: view.selectedName || ""
    readonly property string selectedAgent: view.selectedAgent || ""
    /// The list itself has the keyboard, not a control inside it.
    readonly property bool hasKeyboard: listFocus.hasKeyboard

    function agentIndex(label) {
        return label === "" ? -1 : panel.agentRows.indexOf(label)
    }
    function animateTo(target, duration) {
        const to = Math.max(0, Math.min(target, listView.contentHeight - listView.height + listView.bottomMargin))
        if (to === listView.contentY)
            return
        scrollAnimation.duration = duration
        scrollAnimation.to = to
        scrollAnimation.restart()
    }
    // Scrolls the least amount that shows the rectangle (in content coordinates).
    function bringIntoView(top, height, duration) {
        if (top < listView.contentY)
            animateTo(top, duration)
        else if (top + height > listView.contentY + listView.height)
            animateTo(top + height - listView.height, duration)
    }
    function revealAgent(label, atTop, duration) {
        const index = agentIndex(label)
        if (index < 0)
            return
        listView.positionViewAtIndex(index, atTop ? ListView.Beginning : ListView.Contain)
    }
    function revealServer(name) {
        const index = agentIndex(expandedAgent)
        const item = index >= 0 ? listView.itemAtIndex(index) : null
        if (!item)
            return
        let server = findNamed(item, "agentServerRow:" + name)
        // An open agent makes only the server rows near the view: one far from it is first brought
        // to where it is taken to stand, which makes it, and then shown where it is.
        const agent = findNamed(item, "agentRow:" + expandedAgent)
        for (let tries = 0; !server && agent && tries < 4; ++tries) {
            const place = agent.serverPlace(name)
            if (!place)
                return
            scrollAnimation.stop()
            listView.contentY = agent.mapToItem(listView.contentItem, 0, place.y).y
                                - (listView.height - place.height) / 2
            agent.makeShownServers()
            server = findNamed(item, "agentServerRow:" + name)
        }
        if (!server)
            return
        const point = server.mapToItem(listView.contentItem, 0, 0)
        bringIntoView(point.y, server.height, 120)
    }
    function findNamed(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === name)
                return child
            const found = findNamed(child, name)
            if (found)
                return found
        }
        return null
    }

    // Scrolls the least amount that shows a control inside the list that took the keyboard.
    function revealFocused() {
        const focused = list.Window.activeFocusItem
        for (let above = focused; above; above = above.parent) {
            if (above === listView.contentItem) {
                const top = focused.mapToItem(listView.contentItem, 0, 0).y
                bringIntoView(top, focused.height, 120)
                return
            }
        }
    }
    function openSelectedMenu() {
        const index = agentIndex(expandedAgent !== "" && selectedName !== "" ? expandedAgent : selectedAgent)
        const item = index >= 0 ? listView.itemAtIndex(index) : null
        if (!item)
            return
        const row = selectedName !== "" ? findNamed(item, "agentServerRow:" + selectedName)
                                        : findNamed(item, "agentRow:" + selectedAgent)
        if (row)
            row.openMenu()
    }
    ListFocus {
        id: listFocus
        list: listView
    }
    // Agents that change places after a check are read, and reached by Tab, where they now show.
    ReadingOrder {
        id: readingOrder
        list: listView
    }
    /// Gives the list itself the keyboard, where the arrow keys and Return act on its selection;
    /// `quietly` as the panel opens, without a focus ring.
    function takeKeyboard(quietly) {
        listFocus.take(quietly)
    }

    // The list's own keys, as the Servers tab's list takes them: Home and End (Control too) to its
    // first and last stop, Page Up and Page Down a page of stops, over the agents and the servers
    // of the open one, in the order the arrows walk them.
    function stepKeys(event) {
        const held = event.modifiers & (Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier)
        const plain = !held && !(event.modifiers & Qt.ControlModifier)
        let step = 0
        if ((event.key === Qt.Key_Home || event.key === Qt.Key_End) && !held)
            step = event.key === Qt.Key_Home ? -100000 : 100000
        else if ((event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp) && plain)
            step = (event.key === Qt.Key_PageDown ? 1 : -1) * Math.max(1, Math.floor(listView.height / 36) - 1)
        if (step === 0 || isEmpty)
            return false
        panel.perform("moveSelection", String(step))
        return true
    }
    /// The selected agent or server, in view, is heard again as where the keyboard is (it stayed in
    /// the list while the card beside it closed).
    function tellSelectedRow() {
        if (!hasKeyboard || !hasSelection)
            return
        const index = agentIndex(expandedAgent !== "" && selectedName !== "" ? expandedAgent : selectedAgent)
        const item = index >= 0 ? listView.itemAtIndex(index) : null
        if (!item)
            return
        if (selectedName !== "")
            revealServer(selectedName)
        const agent = findNamed(item, "agentRow:" + selectedAgent)
        const row = selectedName !== "" ? findNamed(item, "agentServerRow:" + selectedName)
                                        : agent ? findNamed(agent, "agentHeader") : null
        if (row)
            row.tellCurrent()
    }
    /// The server an arrow on a fold chose, once its selection is drawn, takes the keyboard to the
    /// list: a screen reader hears that row alone take the focus, not the one selected before.
    property string keyboardAwaits: ""
    /// Selects the server as the arrows do, and gives the list the keyboard with it selected.
    function selectByKeys(name) {
        if (name === selectedName) {
            takeKeyboard()
            return
        }
        keyboardAwaits = name
        panel.perform("selectByKeys", name)
    }

    /// What a screen reader says of the selected agent or server, as its row last said it.
    property string spokenSelection: ""
    readonly property bool hasSelection: selectedName !== "" || selectedAgent !== ""
    onHasSelectionChanged: if (!hasSelection) spokenSelection = ""

    // Tab walks the controls inside the list in the order they show: an agent's config paths
    // before the account sections below the agents. The list adds its rows to the content after
    // the sections and in the order it makes them, so each row takes its place among them when
    // made: before the first row below it, else before the sections.
    function placeInTabOrder(delegate) {
        const siblings = listView.contentItem.children
        let before = listView.footerItem
        for (let i = 0; i < siblings.length; ++i) {
            const other = siblings[i]
            if (other !== delegate && other.rowIndex !== undefined && other.rowIndex > delegate.rowIndex) {
                before = other
                break
            }
        }
        FocusChain.placeBefore(delegate, before)
    }
    Connections {
        target: list.Window.window
        function onActiveFocusItemChanged() { list.revealFocused() }
    }

    onExpandedAgentChanged: if (expandedAgent !== "") {
        const from = listView.contentY
        revealAgent(expandedAgent, true)
        const to = listView.contentY
        listView.contentY = from
        animateTo(to, 150)
    }
    onSelectedNameChanged: {
        if (selectedName !== "")
            Qt.callLater(revealServer, selectedName)
        if (keyboardAwaits !== "" && selectedName === keyboardAwaits)
            takeKeyboard()
        keyboardAwaits = ""
    }
    onSelectedAgentChanged: if (selectedAgent !== "") {
        const from = listView.contentY
        revealAgent(selectedAgent, false)
        const to = listView.contentY
        listView.contentY = from
        animateTo(to, 120)
    }
    Component.onCompleted: if (expandedAgent !== "") Qt.callLater(revealAgent, expandedAgent, true)

    EmptyStateView {
        objectName: "agentsEmpty"
        anchors.fill: parent
        visible: list.isEmpty
        title: list.view.agentsEmpty ? list.view.agentsEmpty.title : ""
        detail: list.view.agentsEmpty ? list.view.agentsEmpty.detail : ""
        theme: list.theme
    }
    ListView {
        id: listView
        objectName: "agentList"
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        visible: !list.isEmpty
        clip: true
        topMargin: 6
        bottomMargin: 8
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        // No row is the list's own current one: the selection is the panel's, and the keyboard
        // stays with the list rather than with a row.
        currentIndex: -1
        // The arrow keys are the panel's: they walk and unfold its agents, which the list follows.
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
        Accessible.name: "Agent list"
        // Its selected row is heard taking the focus as the list takes the keyboard, in its place.
        property bool focusHeardAsItsRow: true
        model: list.panel ? list.panel.agentRows : null
        // Never drawn, so never read.
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOff; Accessible.ignored: true }

        NumberAnimation {
            id: scrollAnimation
            target: listView
            property: "contentY"
            easing.type: Easing.InOutQuad
        }

        delegate: Column {
            id: agentEntry
            required property var model
            required property int index
            readonly property int rowIndex: index
            width: ListView.view.width
            Component.onCompleted: list.placeInTabOrder(agentEntry)
            onRowIndexChanged: readingOrder.follow()
            Item {
                visible: !!model.dividerAbove
                width: parent.width
                height: visible ? 9 : 0
                Rectangle {
                    objectName: "dimDivider"
                    x: 8
                    y: 4
                    width: parent.width - 16
                    height: 1
                    color: list.theme.divider
                }
            }
            AgentRowView {
                width: parent.width
                shownArea: Qt.rect(0, listView.contentY - agentEntry.y - y, width, listView.height)
                fields: model
                listHasKeyboard: list.hasKeyboard
                panel: list.panel
                theme: list.theme
                onSpokeSelection: spoken => list.spokenSelection = spoken
                onSteppedFromFold: name => list.selectByKeys(name)
            }
        }
        footer: Loader {
            width: ListView.view ? ListView.view.width : 0
            active: !!list.view.showsAccounts
            sourceComponent: AccountSectionsView {
                panel: list.panel
                theme: list.theme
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

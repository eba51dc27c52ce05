import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik.Ui

// One agent of the Agents tab: a 36-point header with its badge, name, health mark, counts and
// chevron; when open, its servers, fold (once open, with the servers it adds below it), notes and
// config paths beneath. A click opens or closes it; a right click offers its problems and its
// config files. A screen reader reads the header as one element: the agent's name, and what its
// mark and counts show as its description; and each line the open part draws (its calls, why it is
// empty, what its other servers are) as it stands.
Item {
    id: row

    property var fields: ({})
    property var panel
    property themeColors theme
    /// The list has the keyboard: its selected agent or server is heard as the one with the focus.
    property bool listHasKeyboard: false
    /// The part of the row the list shows, in the row's coordinates: only the servers below the
    /// fold in or near it are made.
    property rect shownArea: Qt.rect(0, 0, width, height)
    readonly property bool isHovered: headerArea.containsMouse
    readonly property bool isOpen: !!fields.isOpen
    readonly property var paths: fields.paths || []
    readonly property var shortPaths: fields.shortPaths || []

    // How far the row is open, 0 to 1: everything that follows from opening or closing (the
    // open part's height, the chevron's turn, the highlight) follows it through one 0.15 s
    // ease-in-out. A row made open (the panel opening on an open agent) starts open.
    property real openFraction: isOpen ? 1 : 0
    Behavior on openFraction {
        NumberAnimation { duration: 150; easing.type: Easing.InOutQuad }
    }
    // The open part's height while open, kept while the row closes so it shrinks smoothly.
    property real openHeight: 0
    Binding on openHeight {
        when: row.isOpen
        value: openPart.height
        restoreMode: Binding.RestoreNone
    }

    /// The agent's header or one of its servers became the selected row: what a screen reader
    /// says of it.
    signal spokeSelection(string spoken)
    /// An arrow on the server fold chose the server row of that name beside it.
    signal steppedFromFold(string name)

    Component {
        id: serverDelegate
        AgentServerRow {
            id: serverRow
            required property var model
            required property int index
            LazyColumn.shownRow: index
            readonly property string spokenWhenSelected: model.isSelected ? serverRow.Accessible.name : ""
            width: parent ? parent.width : 0
            fields: model
            current: !!model.isSelected && row.listHasKeyboard
            panel: row.panel
            theme: row.theme
            onSpokenWhenSelectedChanged: if (spokenWhenSelected !== "") row.spokeSelection(spokenWhenSelected)
            Component.onCompleted: if (spokenWhenSelected !== "") row.spokeSelection(spokenWhenSelected)
        }
    }

    objectName: "agentRow:" + (fields.label || "")
    implicitHeight: header.height + openFraction * openHeight
    height: implicitHeight
    // Clipped while it opens or closes, from the first frame of an opening on: the open part is
    // made at once, before the row has grown at all.
    clip: openFraction < 1 && (isOpen || openFraction > 0)
    opacity: fields.isDimmed && !isOpen ? 0.45 : 1

    // The header's menu, made afresh each time it opens. Its items are made under the content item
    // of the menu that holds them, where a menu places its items.
    function buildMenu() {
        const menu = menuComponent.createObject(row, { objectName: "agentMenu",
                                                       accessibleName: row.fields.displayName || "" })
        const add = (target, title, run) => target.addItem(itemComponent.createObject(target.contentItem, { text: title, run: run }))
        const separate = target => target.addItem(separatorComponent.createObject(target.contentItem))
        if (fields.canCopyProblems) {
            add(menu, "Copy All Problems", () => row.panel.copyAgentProblems(row.fields.label))
            separate(menu)
        }
        if (paths.length === 1) {
            const path = paths[0]
            add(menu, "Show in File Manager", () => row.panel.paths.revealPath(path))
            add(menu, "Copy Path", () => row.panel.paths.copyPath(path))
            separate(menu)
            add(menu, "Open Config", () => row.panel.paths.requestOpen(path))
        } else if (paths.length >= 2) {
            const show = subMenu(menu, "Show in File Manager", "showMenu")
            const open = subMenu(menu, "Open Config", "openMenu")
            for (let i = 0; i < paths.length; ++i) {
                const path = paths[i]
                add(show.items, shortPaths[i], () => row.panel.paths.revealPath(path))
                add(open.items, shortPaths[i], () => row.panel.paths.requestOpen(path))
            }
            show.attach()
            add(menu, "Copy Paths", () => row.panel.paths.copyPaths(row.paths))
            separate(menu)
            open.attach()
        }
        return menu
    }
    // A sub-menu of `menu`: `items` is the menu its items go in, `attach` adds its item to `menu`.
    // Where torvik places its windows itself it is a window of its own, so that a long path is not
    // cut to the panel's width; elsewhere (Wayland) it is drawn in the panel's window.
    function subMenu(menu, title, name) {
        if (!menu.subMenusInWindows) {
            const sub = menuComponent.createObject(menu, { title: title, objectName: name })
            return { items: sub, attach: () => menu.addMenu(sub) }
        }
        const window = subWindowComponent.createObject(menu, { title: title, objectName: name })
        return {
            items: window.menu,
            attach: () => menu.addItem(itemComponent.createObject(menu.contentItem, {
                text: title, objectName: name + "Item", windowSubMenu: window, run: () => {}
            }))
        }
    }
    // The menu shown last lives until the next one replaces it or the row goes with it: a menu
    // destroyed as it closes would be destroyed twice when the row goes while it is open.
    property var shownMenu: null
    /// Opens the header's menu, at (x, y) in the header where the pointer is; under the name, its
    /// first item taking the keyboard, without one.
    function openMenu(x, y) {
        const menu = buildMenu()
        if (menu.count === 0) {
            menu.destroy()
            return
        }
        if (shownMenu)
            shownMenu.destroy()
        shownMenu = menu
        if (x === undefined)
            menu.openByKeys(header, 38, header.height)
        else
            menu.popupAt(header, x, y)
    }

    /// Where the row of that server stands in the open row, made or not (only the rows near the
    /// list's view are): its top and height in the row's coordinates, or nothing when the row
    /// shows no such server.
    function serverPlace(name) {
        const columns = openPart.item ? openPart.item.serverColumns : []
        for (const column of columns) {
            for (let i = 0; column.rows && i < column.rows.count; ++i) {
                if (column.rows.get(i, "name") === name) {
                    const place = column.placeOf(i)
                    return Qt.rect(0, column.mapToItem(row, 0, place.y).y, width, place.height)
                }
            }
        }
        return null
    }
    /// Makes the server rows that the list's view shows now, rather than before the next frame.
    function makeShownServers() {
        for (const column of openPart.item ? openPart.item.serverColumns : [])
            column.makeShownRows()
    }

    Component { id: menuComponent; PlainMenu { } }
    Component { id: subWindowComponent; SubMenuWindow { } }
    Component { id: separatorComponent; MenuSeparator { } }
    Component {
        id: itemComponent
        PlainMenuItem {
            property var run
            font: Theme.font(13)
            onTriggered: run()
        }
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 8
        color: row.theme.rowHighlight
        opacity: row.isHovered ? 1 : row.openFraction
    }
    AccessibleElement {
        id: header
        objectName: "agentHeader"
        width: parent.width
        height: 36
        Accessible.role: Accessible.Button
        Accessible.name: row.fields.displayName || ""
        // The counts' help already ends with the problems' words; each line a part of its own.
        Accessible.description: row.fields.hasServers
                                ? (row.fields.countsHelp || "").split("\n").filter(part => part !== "").join(", ")
                                : (row.fields.countsText || "")
        // Open, it is heard selected and expanded; Right, Left and Return fold it as a click does.
        Accessible.selected: row.isOpen
        expandable: true
        expanded: row.isOpen
        current: !!row.fields.isSelected && row.listHasKeyboard
        actionNames: ["Press"]
        onActionTriggered: row.panel.perform("toggleAgent", row.fields.label)
        readonly property string spokenWhenSelected: row.fields.isSelected ? header.Accessible.name : ""
        onSpokenWhenSelectedChanged: if (spokenWhenSelected !== "") row.spokeSelection(spokenWhenSelected)
        Component.onCompleted: if (spokenWhenSelected !== "") row.spokeSelection(spokenWhenSelected)

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: row.fields.isSelected ? row.theme.rowSelected : "transparent"
        }
        MouseArea {
            id: headerArea
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton)
                    row.openMenu(mouse.x, mouse.y)
                else
                    row.panel.perform("toggleAgent", row.fields.label)
            }
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 10
            AgentBadgeView {
                objectName: "badge"
                label: row.fields.label || ""
                theme: row.theme
                size: 20
                namedBeside: true
                Accessible.ignored: true
            }
            PlainLabel {
                objectName: "name"
                text: row.fields.displayName || ""
                font: Theme.font(13, Font.Medium)
                color: row.theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                // The name takes the room the other items leave, and a long one ends in "…" there:
                // they keep their widths, and the row its padding. Its margin stands for the
                // flexible space of at least 6 points between it and them.
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.rightMargin: 6 + parent.spacing
                Accessible.ignored: true
            }
            HealthMark {
                objectName: "mark"
                visible: (row.fields.mark || "") !== ""
                healthState: row.fields.mark || "unknown"
                theme: row.theme
                word: row.fields.problemText || ""
                Accessible.ignored: true
                MouseArea { id: markHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                PlainToolTip {
                    visible: markHover.containsMouse
                    text: row.fields.problemText || ""
                }
            }
            RowCountsLabel {
                objectName: "counts"
                countsText: row.fields.countsText || ""
                help: row.fields.countsHelp || ""
                tip: row.fields.countsTip || ""
                theme: row.theme
                size: 11.5
                color: row.fields.hasServers ? row.theme.textSecondary : row.theme.textTertiary
                Accessible.ignored: true
            }
            SymbolImage {
                objectName: "chevron"
                name: "chevron.right"
                pointSize: 10
                color: row.theme.textTertiary
                rotation: 90 * row.openFraction
            }
        }
    }
    Loader {
        id: openPart
        objectName: "openPart"
        y: header.height
        x: 32
        width: parent.width - 36
        active: row.isOpen || row.openFraction > 0
        height: active && item ? item.implicitHeight + 10 : 0
        sourceComponent: Column {
            readonly property var serverColumns: [keptServers, moreServers]
            spacing: 1
            SpokenLabel {
                objectName: "callsLine"
                visible: text !== ""
                x: 6
                width: parent.width - 6
                bottomPadding: 3
                text: row.fields.callsLine || ""
                font: Theme.caption
                color: row.theme.textTertiary
            }
            SpokenLabel {
                objectName: "emptyLine"
                visible: text !== ""
                x: 6
                width: parent.width - 6
                topPadding: 2
                bottomPadding: 2
                text: row.fields.emptyLine || ""
                font: Theme.caption
                color: row.theme.textTertiary
                wrapMode: Text.Wrap
            }
            // The open agent's servers (a closing row no longer lists them), made only in or near
            // the list's view, as an agent may have a thousand.
            LazyColumn {
                id: keptServers
                objectName: "keptServers"
                visible: !!rows && rows.count > 0
                width: parent.width
                rows: row.isOpen && row.panel ? row.panel.openAgentRows : null
                shownArea: Qt.rect(0, row.shownArea.y - openPart.y - y, width, row.shownArea.height)
                spacing: parent.spacing
                heightRole: "note"
                Repeater {
                    model: keptServers.shownRows
                    delegate: serverDelegate
                }
            }
            ShowMoreRow {
                objectName: "serverFold"
                visible: (row.fields.foldTitle || "") !== ""
                height: visible ? implicitHeight : 0
                x: 24
                width: parent.width - 24
                title: row.fields.foldTitle || ""
                expanded: !!row.fields.foldExpanded
                help: row.fields.foldHelp || ""
                theme: row.theme
                onClicked: row.panel.perform("toggleServerFold", row.fields.label)
                // The arrows go on from it to the rows beside it: Up to the last one above it, Down
                // to the first one it shows below itself, the list taking the keyboard there.
                Keys.onPressed: event => {
                    if (event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier)
                        return
                    const model = event.key === Qt.Key_Up ? keptServers.rows
                                : event.key === Qt.Key_Down ? moreServers.rows : null
                    if (!model || model.count === 0)
                        return
                    event.accepted = true
                    row.steppedFromFold(model.get(event.key === Qt.Key_Up ? model.count - 1 : 0, "name"))
                }
            }
            // Open, the fold shows the rest below itself, where the keyboard goes next.
            LazyColumn {
                id: moreServers
                objectName: "moreServers"
                visible: !!rows && rows.count > 0
                width: parent.width
                rows: row.isOpen && row.panel ? row.panel.moreAgentRows : null
                shownArea: Qt.rect(0, row.shownArea.y - openPart.y - y, width, row.shownArea.height)
                spacing: parent.spacing
                heightRole: "note"
                Repeater {
                    model: moreServers.shownRows
                    delegate: serverDelegate
                }
            }
            SpokenLabel {
                objectName: "restLine"
                visible: text !== ""
                x: 24
                width: parent.width - 24
                topPadding: 4
                bottomPadding: 2
                text: row.fields.restText || ""
                font: Theme.caption
                color: row.theme.textTertiary
                wrapMode: Text.Wrap
            }
            Item {
                visible: row.paths.length > 0
                width: parent.width
                height: visible ? 7 : 0
                Rectangle {
                    objectName: "pathsRule"
                    x: 6
                    y: 6
                    width: parent.width - 12
                    height: 1
                    color: row.theme.divider
                }
            }
            Repeater {
                model: row.paths
                delegate: Item {
                    required property int index
                    required property string modelData
                    width: parent ? parent.width : 0
                    height: pathLine.height + 6
                    AgentPathLine {
                        id: pathLine
                        y: 6
                        width: parent.width
                        path: modelData
                        shortPath: row.shortPaths[index] || modelData
                        panel: row.panel
                        theme: row.theme
                    }
                }
            }
        }
    }
}

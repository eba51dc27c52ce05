import QtQuick
import Torvik.Ui

// One declaration of the server: the agent's badge and name, its status line (the last switch's
// note, its config path, or "Turned off"), what hiding tools means for it and the projects that
// switch it off, then its switch and the "differs" capsule. A declaration with a config path is
// highlighted under the pointer and offers the path's menu on a right click (or the menu key,
// Shift+F10, Return or Space, once Tab has reached it), and its three items to accessibility as the
// row's own actions. A screen
// reader hears the row as one element: its name, every line under it and its "differs" capsule;
// once its path is copied, "Copied" for a moment while it has the keyboard, as the settings' paths.
AccessibleElement {
    id: row

    property var fields: ({})
    property var card
    property themeColors theme

    readonly property bool hasPath: (fields.path || "") !== ""
    readonly property bool isHovered: area.containsMouse

    objectName: "usedByRow:" + (fields.itemId || "")
    implicitHeight: Math.max(20, lines.implicitHeight) + 6

    Accessible.role: hasPath ? Accessible.Button : Accessible.Grouping
    Accessible.name: [fields.name, fields.statusLine, fields.toolNote, fields.projectNote,
                      fields.differs ? "differs" : ""].filter(line => !!line).join(", ")
    Accessible.description: hasPath && card && card.paths && card.paths.copiedPath === fields.path && activeFocus
                            ? "Copied" : ""
    activeFocusOnTab: hasPath
    Keys.onMenuPressed: event => {
        event.accepted = true
        row.openMenuBelow()
    }
    // Return and Space open the menu too, as on a config path of the settings: the row is a button
    // whose press is its menu.
    Keys.onPressed: event => {
        const plain = !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier))
        const opens = (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
                      || (plain && (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                                    || event.key === Qt.Key_Enter))
        if (opens && row.hasPath) {
            event.accepted = true
            if (!event.isAutoRepeat)
                row.openMenuBelow()
        }
    }
    actionNames: hasPath ? ["Show in File Manager", "Copy Path", "Open Config"] : []
    onActionTriggered: name => {
        const path = row.fields.path || ""
        if (name === "Show in File Manager")
            row.card.paths.revealPath(path)
        else if (name === "Copy Path")
            row.card.paths.copyPath(path)
        else if (name === "Open Config")
            row.card.paths.requestOpen(path)
    }

    Rectangle {
        objectName: "rowHighlight"
        x: -6
        width: row.width + 12
        height: row.height
        radius: 6
        antialiasing: true
        color: row.isHovered && row.hasPath ? row.theme.rowHighlight : "transparent"
    }
    MouseArea {
        id: area
        x: -6
        width: row.width + 12
        height: row.height
        enabled: row.hasPath
        hoverEnabled: true
        acceptedButtons: Qt.RightButton
        onClicked: row.openMenu()
    }
    PlainToolTip {
        visible: row.isHovered && row.hasPath
        text: row.fields.pathHelp || ""
    }
    FocusRing {
        x: -6 - spread
        width: row.width + 12 + 2 * spread
        theme: row.theme
        radius: 8
    }
    AgentBadgeView {
        id: badge
        // The row's name says the agent.
        Accessible.ignored: true
        anchors.verticalCenter: parent.verticalCenter
        label: row.fields.badgeLabel || ""
        theme: row.theme
        size: 20
        namedBeside: true
    }
    Column {
        id: lines
        x: 28
        anchors.verticalCenter: parent.verticalCenter
        width: trailing.x - 4 - x
        spacing: 1
        PlainLabel {
            objectName: "sourceName"
            width: parent.width
            text: row.fields.name || ""
            font: Theme.font(12.5)
            color: row.theme.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainLabel {
            objectName: "statusLine"
            visible: text !== ""
            width: parent.width
            text: row.fields.statusLine || ""
            font: row.fields.statusIsPath ? Theme.monoFont(10.5) : Theme.font(11)
            color: row.theme.textSecondary
            elide: row.fields.statusIsPath ? Text.ElideMiddle : Text.ElideRight
            maximumLineCount: 1
        }
        PlainLabel {
            objectName: "toolNote"
            visible: text !== ""
            width: parent.width
            text: row.fields.toolNote || ""
            font: Theme.font(11)
            color: row.theme.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainLabel {
            objectName: "projectNote"
            visible: text !== ""
            width: parent.width
            text: row.fields.projectNote || ""
            font: Theme.font(11)
            color: row.theme.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            MouseArea {
                id: projectHover
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
            }
            PlainToolTip {
                visible: projectHover.containsMouse
                text: row.fields.projectHelp || ""
            }
        }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        MiniSwitch {
            objectName: "sourceSwitch"
            visible: !!row.fields.hasFlip
            anchors.verticalCenter: parent.verticalCenter
            isOn: !!row.fields.flipOn
            help: row.fields.flipHelp || ""
            spoken: row.fields.flipSpoken || ""
            theme: row.theme
            onClicked: row.card.perform("flipSource", row.fields.itemId)
        }
        Rectangle {
            objectName: "differsCapsule"
            visible: !!row.fields.differs
            anchors.verticalCenter: parent.verticalCenter
            width: differsWord.implicitWidth + 14
            height: differsWord.implicitHeight + 4
            radius: height / 2
            antialiasing: true
            color: Qt.rgba(row.theme.statusDegraded.r, row.theme.statusDegraded.g, row.theme.statusDegraded.b, 0.12)
            PlainLabel {
                id: differsWord
                anchors.centerIn: parent
                text: "differs"
                font: Theme.font(10.5, Font.DemiBold)
                color: row.theme.warnText
            }
        }
    }
    // The path's menu is made when it is first asked for: rows are many, menus rare.
    property var menu: null
    function openMenu() {
        if (!menu)
            menu = menuComponent.createObject(row)
        menu.popup()
    }
    // Asked for from the keyboard: under the row's name, not where the pointer happens to be, its
    // first item taking the keyboard.
    function openMenuBelow() {
        if (!menu)
            menu = menuComponent.createObject(row)
        menu.openByKeys(row, lines.x, row.height)
    }
    Component {
        id: menuComponent
        ConfigPathMenu {
            path: row.fields.path || ""
            openTitle: "Open Config"
            actions: row.card ? row.card.paths : null
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik.Ui

// The 30-point strip at the bottom of the panel: "Undo hide" right after a hide, else the status
// line; then the filter toggle, search, check all and the application menu. Tab reaches each
// control; the status line is a text, read but passed by Tab, whose menu a right click opens (its
// item is also the line's own action for a screen reader).
Rectangle {
    id: footer

    property var panel
    property themeColors theme
    // Set for a moment after copying problems; replaces the status line.
    property string copiedNote: ""

    signal copyAllProblems()
    /// "Undo hide" was pressed: `name` is shown again.
    signal undone(string name)
    /// The server just hidden stays listed (a broken one stays in "Needs you" while it is broken).
    property bool hiddenStaysListed: false

    readonly property var view: panel ? panel.view : ({})
    readonly property bool problemsOnly: view.filter === "problems"
    readonly property var attentionTint: view.worstRank === 0 ? theme.statusBroken
                                        : (view.worstRank === 1 || view.worstRank === 2) ? theme.statusDegraded : null

    /// "Undo hide" has the keyboard. The panel keeps offering the undo while it has, and a few
    /// seconds after it leaves: a Return on it a moment late undoes, and acts nowhere else.
    readonly property bool undoHasKeyboard: undoHide.activeFocus
    onUndoHasKeyboardChanged: if (panel) panel.perform("undoHideKeyboard", undoHasKeyboard ? "held" : "left")
    function focusUndoHide() {
        if (undoHide.visible)
            undoHide.forceActiveFocus(Qt.TabFocusReason)
    }

    objectName: "footer"
    height: 30
    color: theme.chromeFill

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 8
        spacing: 4

        FooterTextButton {
            id: undoHide
            objectName: "undoHide"
            visible: (footer.view.undoHideName || "") !== ""
            title: "Undo hide"
            // What it would bring back, which the title leaves to the eye (the row just gone, or,
            // for a broken server, the row that stays while it is broken).
            Accessible.name: visible ? "Undo hide " + footer.view.undoHideName : title
            Accessible.description: !visible ? ""
                                    : footer.hiddenStaysListed
                                      ? footer.view.undoHideName + " is hidden, but stays in Needs you while it is broken"
                                      : footer.view.undoHideName + " was hidden"
            theme: footer.theme
            onClicked: {
                const name = footer.view.undoHideName || ""
                footer.panel.perform("undoHide")
                if (name !== "")
                    footer.undone(name)
            }
        }
        PlainLabel {
            id: status
            objectName: "statusLine"
            visible: (footer.view.undoHideName || "") === ""
            text: footer.copiedNote !== "" ? footer.copiedNote : (footer.view.footerText || "")
            font: Theme.caption
            color: footer.theme.textTertiary
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.preferredWidth: implicitWidth
            Layout.minimumWidth: 0
            // The element inside speaks for the line, with its menu's item as its own action.
            Accessible.ignored: true

            AccessibleElement {
                id: statusElement
                objectName: "statusElement"
                anchors.fill: parent
                Accessible.role: Accessible.StaticText
                Accessible.name: status.text
                Accessible.description: footer.view.footerTooltip || ""
                actionNames: ["Copy All Problems"]
                onActionTriggered: footer.copyAllProblems()

                MouseArea {
                    id: statusArea
                    // A press puts the tip away until the pointer comes back, as the gear button
                    // does: it would lie over the menu the press opened.
                    property bool tipDismissed: false
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.RightButton
                    onPressed: tipDismissed = true
                    onContainsMouseChanged: if (!containsMouse) tipDismissed = false
                    onClicked: mouse => statusMenu.popupAt(statusArea, mouse.x, mouse.y)
                }
            }
            PlainToolTip {
                objectName: "statusTip"
                // Never over the line's own menu, however it was opened.
                visible: statusArea.containsMouse && !statusArea.tipDismissed && !statusMenu.visible
                         && (footer.view.footerTooltip || "") !== ""
                text: footer.view.footerTooltip || ""
            }
            PlainMenu {
                id: statusMenu
                objectName: "statusMenu"
                accessibleName: status.text
                // Whether there is anything to copy is asked when the menu opens, from the same
                // report the item copies.
                onAboutToShow: copyItem.enabled = footer.panel.perform("countProblems") > 0
                PlainMenuItem {
                    id: copyItem
                    objectName: "copyAllProblems"
                    text: "Copy All Problems"
                    font: Theme.font(13)
                    onTriggered: footer.copyAllProblems()
                }
            }
            // The relative time of the last check moves on without any other change.
            Timer {
                interval: 30000
                repeat: true
                running: status.visible
                onTriggered: footer.panel.perform("refreshFooter")
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 6
        }
        FooterGlyphButton {
            objectName: "attentionToggle"
            systemImage: footer.problemsOnly ? "exclamationmark.circle.fill" : "exclamationmark.circle"
            title: footer.problemsOnly
                   ? "Showing what needs you. Click to show all " + (footer.view.tab === "agents" ? "agents" : "servers")
                   : footer.view.needsYouCount >= 1 ? "Show only what needs you (" + footer.view.needsYouCount + ")"
                                                    : "Show only what needs you. Nothing does right now"
            theme: footer.theme
            selected: footer.problemsOnly
            tint: footer.problemsOnly ? null : footer.attentionTint
            // Heard as what it is, a toggle, and whether it is on, rather than as its tip's words
            // ("Showing what needs you. Click to show all servers").
            Accessible.name: "Show only what needs you"
                             + (footer.view.needsYouCount >= 1 ? " (" + footer.view.needsYouCount + ")" : "")
            Accessible.checkable: true
            Accessible.checked: footer.problemsOnly
            Accessible.description: footer.problemsOnly ? "Showing what needs you"
                                    : footer.view.needsYouCount >= 1 ? "Showing all " + (footer.view.tab === "agents" ? "agents" : "servers")
                                                                     : "Nothing needs you right now"
            onClicked: footer.panel.perform("pickFilter", footer.problemsOnly ? "all" : "problems")
        }
        FooterGlyphButton {
            objectName: "searchButton"
            systemImage: "magnifyingglass"
            title: footer.view.isSearchOpen ? "Close search" : "Search (Ctrl+F)"
            theme: footer.theme
            selected: !!footer.view.isSearchOpen
            onClicked: footer.panel.perform(footer.view.isSearchOpen ? "closeSearch" : "openSearch")
        }
        FooterGlyphButton {
            objectName: "checkButton"
            systemImage: "arrow.clockwise"
            title: footer.view.isChecking ? "Checking servers\u2026" : "Check all servers now"
            theme: footer.theme
            spinning: !!footer.view.isChecking
            onClicked: if (!footer.view.isChecking) footer.panel.perform("checkAll")
        }
        FooterGlyphButton {
            id: appMenuButton
            objectName: "appMenuButton"
            systemImage: "gearshape"
            // No updater on this desktop (the package manager updates torvik): the menu holds
            // settings and quit.
            title: "Settings and Quit"
            theme: footer.theme
            onClicked: appMenu.show()
        }
    }


    // The application's menu, the tray icon's items drawn inside the panel's own window: a menu
    // window of its own would take the focus, and the panel closes when its window loses it. The
    // items are read afresh at every opening, so they reflect that moment.
    PlainMenu {
        id: appMenu
        objectName: "appMenu"
        accessibleName: "torvik"

        // The items of this opening.
        property var entries: []

        // Their key equivalents, taken while the menu is open: on Wayland from any window, as the
        // menu a click opens is drawn in a popup window over the panel's (see PlainMenu), which
        // may or may not have the keyboard.
        Instantiator {
            model: appMenu.entries
            delegate: Shortcut {
                required property var modelData
                sequence: modelData.sequence || ""
                context: Qt.platform.pluginName.startsWith("wayland") ? Qt.ApplicationShortcut : Qt.WindowShortcut
                enabled: appMenu.opened && !!modelData.enabled && sequence !== ""
                onActivated: appMenu.choose(modelData.id)
            }
        }

        function show() {
            while (count > 0)
                removeItem(itemAt(0))
            entries = footer.panel.appMenuItems()
            for (const entry of entries) {
                addItem(entry.id === "separator" ? appMenuSeparator.createObject(contentItem)
                                                 : appMenuItem.createObject(contentItem, { entry: entry }))
            }
            // At the pointer, with no item chosen, as a click opens it, growing away from it and
            // up from the button's top edge, clear of the footer's buttons (at the foot of the
            // panel it has room only above them); at the button's top left corner, its first item
            // taking the keyboard, when it was pressed without the pointer (a key, or a screen
            // reader's press).
            if (appMenuButton.isHovered)
                popupAt(appMenuButton, appMenuButton.pointer.x, 0)
            else
                openByKeys(appMenuButton, 0, 0)
        }
        function choose(id) {
            close()
            footer.panel.chooseAppMenuItem(id)
        }
    }
    Component {
        id: appMenuItem
        PlainMenuItem {
            required property var entry
            objectName: "appMenu:" + entry.id
            text: entry.title
            shortcutText: entry.keys || ""
            enabled: entry.enabled
            font: Theme.font(13)
            onTriggered: footer.panel.chooseAppMenuItem(entry.id)
        }
    }
    Component {
        id: appMenuSeparator
        MenuSeparator {
            objectName: "appMenu:separator"
        }
    }
}

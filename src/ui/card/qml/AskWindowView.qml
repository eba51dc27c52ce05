import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The content of the ask window: the switch preview while a "Yes" has led to a plan, otherwise the
// agents' waiting asks (oldest first, each naming its server), or a line that nothing waits; the
// preview's button bar stands below the scroll area. The keyboard moves over its controls in
// order and stays in the window while asks come and go.
Item {
    id: root

    property var bridge
    readonly property var view: bridge ? bridge.view : ({})
    readonly property themeColors theme: Theme.colors(Appearance.scheme, false)
    readonly property bool sheetShown: view.mode === "sheet"

    anchors.fill: parent
    implicitWidth: 340
    implicitHeight: 420

    // The window's controls (menus, scroll bars) take the theme's colours.
    Component.onCompleted: Appearance.apply()

    /// Gives the keyboard to the first control (the window has just come forward).
    function focusFirstControl() {
        keeper.focusFirst()
    }
    /// Gives the keyboard to the "Yes" of the ask of that id, scrolled into view (the window came
    /// forward for it); to the first control when it is not listed.
    function focusAsk(id) {
        const yes = yesOf(id)
        if (yes)
            yes.forceActiveFocus(Qt.TabFocusReason)
        else
            keeper.focusFirst()
    }
    /// The shown "Yes" of the ask of that id; none when it is not listed.
    function yesOf(id) {
        for (let i = 0; id && i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row && row.fields.itemId === id)
                return row.yesButton
        }
        return null
    }

    Rectangle {
        anchors.fill: parent
        color: root.theme.background
    }
    SheetDialog {
        objectName: "sheetDialog"
        anchors.fill: parent
        preview: askSheet
        shown: root.sheetShown

        Flickable {
            id: scroller
            objectName: "askScroll"
            width: parent.width
            height: parent.height - (root.sheetShown ? bar.height : 0)
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // Only there while there is something to scroll; the keyboard scrolls by moving the focus.
            ScrollBar.vertical: ScrollBar {
                objectName: "askScrollBar"
                visible: scroller.contentHeight > scroller.height
                policy: ScrollBar.AlwaysOn
                focusPolicy: Qt.NoFocus
                Accessible.name: "Asks"
            }

            Column {
                id: column
                x: 16
                y: 16
                // As wide as the window leaves (a compositor may make it larger).
                width: scroller.width - 32
                spacing: 10
                // Rows placed anew (the window built, asks come and go) keep the focused one in view.
                onPositioningComplete: keeper.reveal(keeper.focused)

                SwitchSheet {
                    id: askSheet
                    objectName: "askSheet"
                    visible: root.sheetShown
                    width: parent.width
                    bridge: root.bridge ? root.bridge.sheet : null
                    theme: root.theme
                }
                Repeater {
                    id: rows
                    model: root.bridge && !root.sheetShown ? root.bridge.askRows : null
                    delegate: AskRow {
                        required property var model
                        width: column.width
                        fields: model
                        theme: root.theme
                        onAnswered: yes => {
                            // Read before the answer takes the row away.
                            const words = saidNo
                            const id = model.itemId
                            // Back from the preview, the keyboard is on the "Yes" that led to it.
                            if (yes)
                                keeper.preferred = id
                            if (root.bridge.answer(id, yes) && !yes)
                                announcer.say(words)
                        }
                    }
                }
                SpokenLabel {
                    objectName: "askEmpty"
                    visible: root.view.mode === "empty"
                    width: parent.width
                    text: root.view.emptyLine || ""
                    font: Theme.caption
                    color: root.theme.textSecondary
                    wrapMode: Text.Wrap
                }
                SpokenLabel {
                    objectName: "askRefusal"
                    Accessible.role: Accessible.AlertMessage
                    visible: text !== "" && !root.sheetShown
                    width: parent.width
                    text: root.view.refusal || ""
                    font: Theme.caption
                    color: root.theme.warnText
                    wrapMode: Text.Wrap
                }
            }
        }
        SwitchSheetButtons {
            id: bar
            objectName: "askSheetButtons"
            visible: root.sheetShown
            anchors.bottom: parent.bottom
            bridge: root.bridge ? root.bridge.sheet : null
            theme: root.theme
        }
    }
    // Coming forward, the window gives its first control the keyboard unless a control has it.
    Connections {
        target: root.Window.window
        function onActiveChanged() {
            const window = root.Window.window
            if (window.active && !keeper.usable(window.activeFocusItem))
                keeper.focusFirst()
        }
    }
    FocusKeeper {
        id: keeper
        area: root
        flickable: scroller
        mode: root.sheetShown ? "sheet" : "asks"
        homeMode: "asks"
        findControl: id => root.yesOf(id)
        holding: root.sheetShown && !!root.bridge && !!root.bridge.sheet && !root.bridge.sheet.view.dismissActive
    }
    // An ask that comes while the window shows is said, the keyboard left where it is.
    NewAsks {
        model: root.bridge ? root.bridge.askRows : null
        onArrived: words => announcer.say(words)
    }
    SheetAnnouncer {
        id: announcer
        objectName: "askAnnouncer"
        bridge: root.bridge ? root.bridge.sheet : null
        keeper: keeper
    }
}

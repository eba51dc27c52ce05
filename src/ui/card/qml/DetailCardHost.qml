import QtQuick
import Torvik.Ui

// The root of the detail card's window: over the backdrop, the scrolling content in one of three
// modes (the switch preview, the setup comparison, or the details), with the preview's button
// bar pinned below it while a switch is pending. The content is laid out 340 wide with 16 points
// on every side; its height goes to the card, which sizes the window to it.
Item {
    id: host

    property var card
    readonly property var view: card && card.hasServer ? card.view : ({})
    readonly property themeColors theme: Appearance.colors
    readonly property string mode: view.mode || "details"
    readonly property bool sheetShown: mode === "sheet"
    // Only the glass look on a compositor has see-through corners to round.
    readonly property real cornerRadius: Appearance.isGlass && Appearance.compositing ? 12 : 0

    anchors.fill: parent
    implicitWidth: 340

    Component.onCompleted: Appearance.apply()

    PanelBackdrop {
        objectName: "cardBackdrop"
        anchors.fill: parent
        scheme: Appearance.scheme
        isGlass: Appearance.isGlass
        cornerRadius: 12
        clearsHostWindow: true
    }
    SheetDialog {
        objectName: "sheetDialog"
        anchors.fill: parent
        preview: sheet
        shown: host.sheetShown

        Flickable {
            id: scroller
            objectName: "cardScroll"
            width: 340
            height: host.height - (host.sheetShown ? bar.height : 0)
            contentWidth: 340
            contentHeight: content.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            Item {
                id: content
                objectName: "cardContent"
                width: 340
                height: shown.implicitHeight + 32
                readonly property Item shown: host.sheetShown ? sheet : host.mode === "compare" ? compare : details
                onHeightChanged: if (host.card) host.card.reportHeight(height)
                Component.onCompleted: if (host.card) host.card.reportHeight(height)

                CardDetails {
                    id: details
                    objectName: "cardDetails"
                    x: 16
                    y: 16
                    width: 308
                    visible: content.shown === details
                    view: host.view
                    card: host.card
                    theme: host.theme
                    // The keyboard goes to the switch of what the ask was about, not on to the
                    // next ask's "Yes", where a second Return would answer what the user never read.
                    onAnsweredNo: (words, switchKey) => {
                        opening.say(words)
                        keeper.returnTo(switchKey !== "" ? switchKey : "everywhereSwitch")
                    }
                }
                CompareSetups {
                    id: compare
                    objectName: "cardCompare"
                    x: 16
                    y: 16
                    width: 308
                    visible: content.shown === compare
                    serverName: host.view.header ? host.view.header.name : ""
                    card: host.card
                    theme: host.theme
                }
                SwitchSheet {
                    id: sheet
                    objectName: "cardSheet"
                    x: 16
                    y: 16
                    width: 308
                    visible: content.shown === sheet
                    bridge: host.card ? host.card.sheet : null
                    theme: host.theme
                }
            }
            onHeightChanged: returnToBounds()
        }
        SwitchSheetButtons {
            id: bar
            objectName: "sheetButtons"
            visible: host.sheetShown
            anchors.bottom: parent.bottom
            bridge: host.card ? host.card.sheet : null
            theme: host.theme
        }
    }
    Rectangle {
        objectName: "cardBorder"
        anchors.fill: parent
        radius: host.cornerRadius
        antialiasing: true
        color: "transparent"
        border.width: 1
        border.color: host.theme.divider
    }
    // What a config path's action could not do, said for a moment over the foot of the card.
    Rectangle {
        objectName: "cardNote"
        readonly property string text: host.card && host.card.paths ? host.card.paths.note : ""
        visible: text !== ""
        x: 12
        width: parent.width - 24
        y: parent.height - height - 12 - (host.sheetShown ? bar.height : 0)
        height: noteText.implicitHeight + 16
        radius: 8
        antialiasing: true
        color: host.theme.surface
        border.width: 1
        border.color: host.theme.controlStroke
        SpokenLabel {
            id: noteText
            objectName: "cardNoteText"
            Accessible.role: Accessible.AlertMessage
            x: 10
            y: 8
            width: parent.width - 20
            text: parent.text
            font: Theme.caption
            color: host.theme.textPrimary
            wrapMode: Text.Wrap
        }
    }
    ConfirmOpenDialog {
        actions: host.card ? host.card.paths : null
        theme: host.theme
    }
    FocusKeeper {
        id: keeper
        area: host
        flickable: scroller
        mode: host.mode
        homeMode: "details"
        // While the switch is written, nothing of the preview that is about to go is read out.
        holding: host.sheetShown && !!host.card && !!host.card.sheet && !host.card.sheet.view.dismissActive
        showControl: key => host.revealSwitch(key)
    }
    // Another server's card fills the places of this one's controls: the keyboard does not stay on
    // one of them, nor move on to the control that takes a gone one's place, since it would act on
    // a server the user did not choose. (The panel takes it back, to the list.)
    Connections {
        target: host.card
        function onLeavingServer() { keeper.letGo() }
    }
    // A tool's switch that shows nowhere once its plan is written went with its tool into the fold
    // of tools hidden everywhere: the fold opens, and the switch takes the keyboard there. One that
    // an answered ask was about may lie folded among the tools not listed first, or the unused
    // ones: those folds open in turn, one at each look, until it shows.
    function revealSwitch(key) {
        const tools = host.view.tools || {}
        const hidden = tools.hidden || {}
        const unused = tools.unused || {}
        if (!key.endsWith(" switch") || !host.card)
            return false
        if (hidden.shown && !hidden.expanded)
            host.card.toggleFold("hiddenTools")
        else if ((tools.moreTitle || "") !== "" && !tools.moreExpanded)
            host.card.toggleFold("allTools")
        else if (unused.shown && !unused.expanded)
            host.card.toggleFold("unusedTools")
        else
            return false
        return true
    }
    // The card says whose it is as it opens: the keyboard stays in the panel's list, and a screen
    // reader says nothing of a window that shows beside it.
    Announcer {
        id: opening
        objectName: "cardOpening"
    }
    Connections {
        target: host.Window.window
        function onVisibleChanged() {
            const header = host.view.header || {}
            if (host.Window.window.visible && (header.name || "") !== "")
                opening.say("Details of " + header.name + ": " + header.word + ".")
        }
    }
    // An ask that comes while the card shows its server is said, the keyboard left where it is.
    NewAsks {
        model: host.card ? host.card.askRows : null
        scope: host.view.header ? host.view.header.name || "" : ""
        onArrived: words => opening.say(words)
    }
    /// Shows the ask of that id whole in the card's view (opened for it from its notification) and
    /// gives its "Yes"; none where the card does not list it.
    function showAsk(id) {
        const row = host.mode === "details" ? details.askRow(id) : null
        if (!row)
            return null
        keeper.reveal(row)
        return row.yesButton
    }
    SheetAnnouncer {
        objectName: "cardAnnouncer"
        bridge: host.card ? host.card.sheet : null
        keeper: keeper
    }
    // A new mode slides in: the details from the leading edge, the comparison and the preview from
    // the trailing one, with a fade. The first mode simply shows. The part that comes is read from
    // the mode itself (`sheetShown` may not have followed it yet), and one that goes before its
    // slide has ended is left in place, whole, for when it comes back.
    property string shownMode: ""
    onModeChanged: {
        const first = shownMode === ""
        shownMode = mode
        if (first)
            return
        const item = mode === "sheet" ? sheet : mode === "compare" ? compare : details
        slide.complete()
        fade.complete()
        slide.target = item
        fade.target = item
        slide.from = mode === "details" ? -8 : 40
        slide.restart()
        fade.restart()
    }
    NumberAnimation {
        id: slide
        property: "x"
        to: 16
        duration: 160
        easing.type: Easing.InOutQuad
    }
    NumberAnimation {
        id: fade
        property: "opacity"
        from: 0
        to: 1
        duration: 160
        easing.type: Easing.InOutQuad
    }
}

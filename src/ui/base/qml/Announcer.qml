import QtQuick

// Says a short text to a screen reader once, whatever has the keyboard: a notification that shows
// with the text as its name, which a screen reader speaks as it shows, and hides again a few
// seconds later. Nothing is drawn. (Qt 6.4 has no announcement of its own.) A window that is not
// shown says nothing. The words stay its name once it has hidden, until the next ones: a screen
// reader asks an element's name when it gets to the event, which on a busy machine, behind the
// events of a panel that just opened, can be seconds after it showed.
Item {
    id: announcer

    /// What is being said, or was said last; empty until the first words.
    property string text

    width: 1
    height: 1
    visible: false
    Accessible.role: Accessible.Notification
    Accessible.name: text
    // Out of the tree until it has something to say. (Not while it is hidden: an ignored item tells
    // nothing as it shows, and its ignored state would follow its visibility only after that.)
    Accessible.ignored: text === ""

    /// Says `words` now, also when they are the words said last. Words said in the same turn of
    /// the event loop follow those before them: a screen reader hears the element as it shows at
    /// the end of the turn.
    function say(words) {
        const window = announcer.Window.window
        if (!words || !window || !window.visible)
            return
        visible = false
        text = saidThisTurn ? text + " " + words : words
        visible = true
        shown.restart()
        if (!saidThisTurn) {
            saidThisTurn = true
            Qt.callLater(announcer.turnEnded)
        }
    }
    property bool saidThisTurn: false
    function turnEnded() {
        saidThisTurn = false
    }

    Timer {
        id: shown
        interval: 8000
        onTriggered: announcer.visible = false
    }
}

import QtQuick
import Torvik.Ui

// Tells a screen reader what became of a switch confirmed in the preview: that it was written, or
// why it was not. Once written, the keyboard goes back to the switch the plan flipped.
Announcer {
    id: outcome

    property var bridge
    property FocusKeeper keeper
    readonly property string error: bridge && bridge.view ? (bridge.view.error || "") : ""

    onErrorChanged: if (error !== "") say(error)
    Connections {
        target: outcome.bridge
        function onWritten(text, switchKey) {
            outcome.say(text)
            if (outcome.keeper && switchKey !== "")
                outcome.keeper.returnTo(switchKey)
        }
    }
}

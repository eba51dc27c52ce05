import QtQuick
import Torvik.Ui

// The "Servers" / "Agents" switch at the top of the panel: 24-point segments on a 28-point
// track. Tab reaches it as one control: Left and Right choose the tab on that side, unless the
// panel takes them (it folds and unfolds agents with them), Space and Return the other tab.
NeutralSegments {
    id: tabs

    property string tab: "servers"
    /// Left and Right choose a tab; off, they go on to the panel.
    property bool takesArrows: true

    options: [{ value: "servers", title: "Servers" }, { value: "agents", title: "Agents" }]
    selection: tab
    // A click on a segment sets the selection itself; a tab set from outside shows too.
    onTabChanged: selection = tab
    segmentHeight: 24
    fontSize: 12
    accessibilityLabel: "Panel view"
    onPicked: value => tabs.tab = value

    activeFocusOnTab: true
    Keys.onPressed: event => {
        let value = ""
        if (event.key === Qt.Key_Left && tabs.takesArrows)
            value = "servers"
        else if (event.key === Qt.Key_Right && tabs.takesArrows)
            value = "agents"
        else if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
            value = tabs.tab === "agents" ? "servers" : "agents"
        if (value === "" || event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        event.accepted = true
        if (value !== tabs.tab) {
            tabs.selection = value
            tabs.picked(value)
        }
    }

    FocusRing {
        theme: tabs.theme
    }
}

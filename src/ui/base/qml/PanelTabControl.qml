import QtQuick
import Torvik.Ui

// The "Servers" / "Agents" switch at the top of the panel: 24-point segments on a 28-point
// track, a list of page tabs whose selected tab is one stop of the Tab order. Left and Right
// choose the tab on that side and take the keyboard there, so that Left undoes Right; Space and
// Return choose the tab that has the keyboard.
NeutralSegments {
    id: tabs

    property string tab: "servers"

    options: [{ value: "servers", title: "Servers" }, { value: "agents", title: "Agents" }]
    selection: tab
    // A click on a segment sets the selection itself; a tab set from outside shows too.
    onTabChanged: selection = tab
    segmentHeight: 24
    fontSize: 12
    accessibilityLabel: "Panel view"
    takesFocus: true
    onPicked: value => tabs.tab = value
}

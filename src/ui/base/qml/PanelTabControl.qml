import QtQuick
import Torvik.Ui

// The "Servers" / "Agents" switch at the top of the panel: 24-point segments on a 28-point
// track.
NeutralSegments {
    id: tabs

    property string tab: "servers"

    options: [{ value: "servers", title: "Servers" }, { value: "agents", title: "Agents" }]
    selection: tab
    segmentHeight: 24
    fontSize: 12
    accessibilityLabel: "Panel view"
    onPicked: value => tabs.tab = value
}

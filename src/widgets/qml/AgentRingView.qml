import QtQuick
import Torvik.Ui

// One agent's ring: its servers as arcs, its logo (or initial) in the middle.
WidgetRingView {
    id: agentRing

    required property var agent
    property real size: 42

    width: size
    height: size
    lineWidth: 4
    ring: agent.ring
    Accessible.name: agent.label

    Image {
        objectName: "agentLogo"
        visible: agentRing.agent.logo.length > 0
        anchors.centerIn: parent
        width: agentRing.size * 0.42
        height: width
        sourceSize: Qt.size(width, height)
        fillMode: Image.PreserveAspectFit
        opacity: 0.85
        source: visible ? "image://torvik/asset/" + agentRing.agent.logo + "?tint="
                          + encodeURIComponent(agentRing.colors.primary.toString()) : ""
    }

    PlainLabel {
        objectName: "agentInitial"
        visible: agentRing.agent.logo.length === 0
        anchors.centerIn: parent
        width: agentRing.size * 0.42
        height: width
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: agentRing.agent.initial
        font: Theme.font(Math.round(agentRing.size * 0.34), Font.DemiBold)
        color: agentRing.colors.primary
        opacity: 0.85
    }
}

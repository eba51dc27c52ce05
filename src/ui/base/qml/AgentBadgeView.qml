import QtQuick
import QtQuick.Controls
import Torvik.Ui

// An agent's badge: its logo tinted in the secondary text colour, or its monogram when the
// application has no logo for it, centred in a square of `size`. Its tip names the agent, where
// no text beside it does.
Item {
    id: view

    property string label
    property themeColors theme
    property real size: 20
    /// Whether the pointer resting on it shows the agent's name: not where the name is printed
    /// beside it, which the tip would only repeat.
    property bool namedBeside: false

    readonly property var badge: Icons.agentBadge(label)

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Graphic
    Accessible.name: badge.displayLabel
    Accessible.ignored: !visible && Accessible.name === ""

    Image {
        objectName: "logo"
        anchors.centerIn: parent
        visible: view.badge.hasLogo
        width: view.size * 0.72
        height: view.size * 0.72
        sourceSize: Qt.size(width, height)
        source: visible ? Icons.url("asset", view.badge.logoName, view.theme.textSecondary) : ""
        smooth: true
        Accessible.ignored: true
    }
    PlainLabel {
        objectName: "monogram"
        anchors.centerIn: parent
        visible: !view.badge.hasLogo
        text: view.badge.monogram
        font: Theme.font(view.size * 0.5, Font.DemiBold)
        color: view.theme.textSecondary
        wrapMode: Text.NoWrap
        Accessible.ignored: true
    }
    MouseArea {
        id: hover
        anchors.fill: parent
        enabled: !view.namedBeside
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
    PlainToolTip {
        objectName: "badgeTip"
        visible: hover.containsMouse && !view.namedBeside
        text: badge.displayLabel
    }
}

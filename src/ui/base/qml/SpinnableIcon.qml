import QtQuick
import Torvik.Ui

// A symbol that turns, in step with every spinner of its period, while `spinning` is true;
// otherwise a plain symbol that never redraws on its own.
Item {
    id: icon

    property string systemName
    property bool spinning: false
    property real period: 1.1
    property real pointSize: 13
    property color color: "black"
    readonly property alias animating: timeline.running
    property real angle: SpinClock.angle(period)

    implicitWidth: image.width
    implicitHeight: image.height

    SymbolImage {
        id: image
        anchors.centerIn: parent
        name: icon.systemName
        pointSize: icon.pointSize
        color: icon.color
        rotation: icon.spinning ? icon.angle : 0
    }

    FrameAnimation {
        id: timeline
        running: icon.spinning && icon.visible
        onTriggered: icon.angle = SpinClock.angle(icon.period)
    }
}

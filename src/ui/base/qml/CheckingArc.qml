import QtQuick
import QtQuick.Shapes
import Torvik.Ui

// A circle trimmed to 0.72 of its outline, turning once per period. The angle comes from the
// clock alone, so every arc of one period turns in step.
Item {
    id: arc

    property color color: "black"
    property real period: 0.9
    property real angle: SpinClock.angle(period)

    width: 8
    height: 8
    implicitWidth: 8
    implicitHeight: 8

    Shape {
        anchors.fill: parent
        rotation: arc.angle
        antialiasing: true
        ShapePath {
            strokeColor: arc.color
            strokeWidth: 1.6
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 4
                centerY: 4
                radiusX: 4
                radiusY: 4
                startAngle: 0
                sweepAngle: 0.72 * 360
            }
        }
    }

    FrameAnimation {
        running: arc.visible
        onTriggered: arc.angle = SpinClock.angle(arc.period)
    }
}

import QtQuick
import QtQuick.Shapes
import Torvik.Ui

// A segmented health ring: a faint track, the coloured arcs from the top, and whatever the
// caller puts in the middle. The ring is one element for assistive technology.
Item {
    id: ringView

    required property var ring
    required property var colors
    property real lineWidth: 5.5
    default property alias center: middle.data

    implicitWidth: 64
    implicitHeight: 64
    Accessible.role: Accessible.Graphic
    Accessible.name: ring.label

    Rectangle {
        objectName: "ringTrack"
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: ringView.lineWidth
        border.color: ringView.colors.track
    }

    Repeater {
        model: ringView.ring.arcs
        delegate: Shape {
            required property var modelData
            objectName: "ringArc_" + modelData.kind
            anchors.fill: parent
            antialiasing: true
            ShapePath {
                strokeColor: ringView.colors[modelData.kind]
                strokeWidth: ringView.lineWidth
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                joinStyle: ShapePath.MiterJoin
                PathAngleArc {
                    centerX: ringView.width / 2
                    centerY: ringView.height / 2
                    radiusX: (ringView.width - ringView.lineWidth) / 2
                    radiusY: (ringView.height - ringView.lineWidth) / 2
                    // Position 0 lies at the top; the ring runs clockwise.
                    startAngle: -90 + modelData.from * 360
                    sweepAngle: (modelData.to - modelData.from) * 360
                }
            }
        }
    }

    Item {
        id: middle
        anchors.fill: parent
    }
}

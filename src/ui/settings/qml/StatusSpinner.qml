import QtQuick
import Torvik.Ui

// The turning arc of a state that is still being read, drawn at the size given: the arc of the
// panel's checking mark, scaled with its stroke.
Item {
    id: spinner

    property color color: "black"

    implicitWidth: 12
    implicitHeight: 12
    Accessible.role: Accessible.Indicator
    Accessible.name: "Checking"

    CheckingArc {
        objectName: "arc"
        anchors.centerIn: parent
        scale: Math.min(spinner.width, spinner.height) / implicitWidth
        color: spinner.color
    }
}

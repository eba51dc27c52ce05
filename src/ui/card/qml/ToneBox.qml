import QtQuick
import Torvik.Ui

// A box in one tone: its content inset 12 left and right and 10 above and below, over the full
// width, on a rounded rectangle filled with the tone at 7 % and outlined inside at 26 %.
Item {
    id: box

    property color tone
    property real spacing: 8
    default property alias content: column.data

    implicitHeight: column.implicitHeight + 20

    Rectangle {
        objectName: "toneFill"
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(box.tone.r, box.tone.g, box.tone.b, 0.07)
        border.width: 1
        border.color: Qt.rgba(box.tone.r, box.tone.g, box.tone.b, 0.26)
        antialiasing: true
    }
    Column {
        id: column
        x: 12
        y: 10
        width: box.width - 24
        spacing: box.spacing
    }
}

import QtQuick
import Torvik.Ui

// A quiet note or a warning: caption text wrapping over as many lines as it needs, inset 12 and
// 10, over the full width on a rounded field.
Rectangle {
    id: box

    property alias text: label.text
    property color textColor

    implicitHeight: label.implicitHeight + 20
    radius: 8
    antialiasing: true

    SpokenLabel {
        id: label
        objectName: "noteText"
        x: 12
        y: 10
        width: box.width - 24
        font: Theme.caption
        color: box.textColor
        wrapMode: Text.Wrap
    }
}

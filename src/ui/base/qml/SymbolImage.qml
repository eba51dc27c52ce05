import QtQuick
import Torvik.Ui

// A symbol of the design drawn like text of `pointSize`: its picture square is 1.2 times the
// size, as symbol glyphs carry some space around them. Drawn at the exact pixel size.
Image {
    id: symbol

    property string name
    property real pointSize: 13
    property color color: "black"

    readonly property real side: Math.round(pointSize * 1.2)

    width: side
    height: side
    sourceSize: Qt.size(side, side)
    source: name === "" ? "" : Icons.url("symbol", name, color)
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}

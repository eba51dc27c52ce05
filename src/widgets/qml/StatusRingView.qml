import QtQuick
import Torvik.Ui

// The overall ring with the number of servers that need the user (or in use) in the middle.
WidgetRingView {
    id: statusRing

    property real size: 64

    width: size
    height: size
    lineWidth: 5.5

    PlainLabel {
        objectName: "ringCenter"
        anchors.fill: parent
        leftPadding: 9
        rightPadding: 9
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: statusRing.ring.centerText
        font: Theme.font(Math.round(statusRing.size * 0.36), Font.DemiBold)
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.floor(statusRing.size * 0.36 * 0.6)
        minimumPointSize: statusRing.size * 0.36 * 0.6 * 0.75
        maximumLineCount: 1
        elide: Text.ElideRight
        color: statusRing.colors[statusRing.ring.centerTone]
    }
}

import QtQuick
import Torvik.Ui

// The status widget: the overall ring, a short headline and, at the bottom, the servers in use
// (or, once stale, since when it was not updated).
Item {
    id: view

    required property var content
    required property var colors

    Column {
        id: upper
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 2
        spacing: 0

        StatusRingView {
            objectName: "statusRing"
            ring: view.content.ring
            colors: view.colors
            size: 64
        }

        WidgetLine {
            objectName: "headline"
            width: parent.width
            topPadding: 8
            text: view.content.headline
            pixels: 12
            weight: Font.Medium
            color: view.colors.primary
        }
    }

    WidgetLine {
        objectName: "lastLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 2
        text: view.content.lastLine
        pixels: view.content.lastLineIsCheckedAt ? 10 : 10.5
        shrinkTo: view.content.lastLineIsCheckedAt ? 1 : 0.85
        color: view.colors.secondary
    }
}

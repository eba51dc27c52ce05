import QtQuick

// The mark in front of a problem: a diamond for a server that does not answer, an open ring for
// one that needs attention otherwise.
Item {
    id: mark

    required property bool broken
    required property var colors

    width: 10
    height: 10
    Accessible.ignored: true

    Rectangle {
        objectName: "diamond"
        visible: mark.broken
        anchors.centerIn: parent
        width: 6.5
        height: 6.5
        rotation: 45
        color: mark.colors.broken
        antialiasing: true
    }

    Rectangle {
        objectName: "openRing"
        visible: !mark.broken
        anchors.centerIn: parent
        width: 8
        height: 8
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: mark.colors.degraded
        antialiasing: true
    }
}

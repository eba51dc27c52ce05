import QtQuick
import Torvik.Ui

// The card of the usage note and the welcome line: 10 points inside and around, on the field
// fill.
Item {
    id: card

    property themeColors theme
    default property alias content: inner.data

    implicitHeight: inner.childrenRect.height + 40
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        anchors.margins: 10
        radius: 8
        color: card.theme.fieldFill
    }
    Item {
        id: inner
        x: 20
        y: 20
        width: card.width - 40
        height: childrenRect.height
    }
}

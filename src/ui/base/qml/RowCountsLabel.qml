import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The counts at the end of a server or agent row: "9/12 tools · 40 calls", or "No tools" for a
// server that never answered. Never wraps or shrinks. It is spoken as its full help; its tooltip
// tells only what the label does not show, and there is none when that is nothing.
PlainLabel {
    id: label

    property string countsText
    property bool noTools: false
    property string help
    property string tip
    property themeColors theme
    property real size: 11.5

    text: countsText
    visible: countsText !== ""
    font: Theme.font(size)
    color: noTools ? theme.badText : theme.textSecondary
    maximumLineCount: 1
    wrapMode: Text.NoWrap
    Accessible.name: help

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
    PlainToolTip {
        visible: hover.containsMouse && tip !== ""
        text: tip
    }
}

import QtQuick
import Torvik.Ui

// The three overview tiles: servers in use, tools turned off, and servers that need the user.
// It draws counts and lines worked out elsewhere; it only writes the numbers, the total after
// the second one, and picks the third tile's line and number colour.
Item {
    id: view

    property int inUse: 0
    property int toolsOff: 0
    property int toolsTotal: 0
    property int needYou: 0
    property bool hasBroken: false
    property string needLine: ""
    // The progress line while a check runs; empty when none runs.
    property string checkingLine: ""
    property string inUseLine: ""
    property string toolsOffLine: ""
    property string toolsOffSpoken: ""
    property themeColors theme

    readonly property real tileWidth: (width - 16) / 3

    implicitHeight: 62

    OverviewTile {
        objectName: "inUseTile"
        x: 0
        anchors.verticalCenter: parent.verticalCenter
        width: view.tileWidth
        theme: view.theme
        title: "Servers in use"
        number: String(view.inUse)
        line: view.inUseLine
    }
    OverviewTile {
        objectName: "toolsOffTile"
        x: view.tileWidth + 8
        anchors.verticalCenter: parent.verticalCenter
        width: view.tileWidth
        theme: view.theme
        title: "Tools turned off"
        number: String(view.toolsOff)
        total: view.toolsTotal >= 1 ? "/" + view.toolsTotal : ""
        line: view.toolsOffLine
        spoken: view.toolsOffSpoken
    }
    OverviewTile {
        objectName: "needYouTile"
        x: 2 * (view.tileWidth + 8)
        anchors.verticalCenter: parent.verticalCenter
        width: view.tileWidth
        theme: view.theme
        title: "Need you"
        number: String(view.needYou)
        line: view.checkingLine !== "" ? view.checkingLine : (view.needYou === 0 ? "all fine" : view.needLine)
        numberColor: view.needYou > 0 ? (view.hasBroken ? view.theme.statusBroken : view.theme.statusDegraded)
                                      : view.theme.textTertiary
        quiet: view.needYou === 0
    }
}

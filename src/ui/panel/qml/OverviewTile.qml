import QtQuick
import Torvik.Ui

// One overview tile: a title, a big number (with an optional total after it) and a line, in a
// 62-point outlined box.
Item {
    id: tile

    property string title
    property string number
    // Text after the number ("/40"); empty for none.
    property string total: ""
    property string line
    // The number's colour; the theme's primary text colour when not given.
    property var numberColor: null
    // A lighter weight for a number that is calm.
    property bool quiet: false
    // The spoken form of the number; empty to speak the digits.
    property string spoken: ""
    property themeColors theme

    readonly property real contentWidth: Math.max(0, width - 22)
    // The number row and the line shrink to fit (down to 0.7 and 0.8 of their size) before
    // they are cut; they never wrap. Their widths at full size are measured as the labels draw
    // them (a text's advance alone comes out narrower than its drawn label).
    readonly property real numberScale: {
        const natural = numberMeasure.implicitWidth + (total !== "" ? 1 + totalMeasure.implicitWidth : 0)
        return natural <= 0 ? 1 : Math.max(0.7, Math.min(1, contentWidth / natural))
    }
    // The line's scale: found by measuring the line at smaller sizes until it fits, as a text
    // does not narrow in proportion to its size. The measure is handed the line here, not bound to
    // it: a binding may take the new line only after this handler ran, which would then measure
    // the line before (a short "Checking…" leaving a longer line at full size, cut).
    property real lineScale: 1
    function fitLine() {
        let scale = 1
        lineMeasure.text = tile.line
        lineMeasure.font = Theme.font(10.5)
        for (let step = 0; step < 25 && scale > 0.8 && lineMeasure.implicitWidth > contentWidth; ++step) {
            scale = Math.max(0.8, Math.min(scale - 0.01, scale * contentWidth / lineMeasure.implicitWidth))
            lineMeasure.font = Theme.font(10.5 * scale)
        }
        lineScale = scale
    }
    onLineChanged: fitLine()
    onContentWidthChanged: fitLine()
    Component.onCompleted: fitLine()

    implicitHeight: 62
    height: 62

    Accessible.role: Accessible.StaticText
    Accessible.name: [title, spoken !== "" ? spoken : number, line].filter(s => s !== "").join(", ")

    // The texts at full size, never shown.
    PlainLabel {
        id: numberMeasure
        visible: false
        text: tile.number
        font: Theme.font(20, tile.quiet ? Font.Medium : Font.DemiBold)
        Accessible.ignored: true
    }
    PlainLabel {
        id: totalMeasure
        visible: false
        text: tile.total
        font: Theme.font(13.5)
        Accessible.ignored: true
    }
    PlainLabel {
        id: lineMeasure
        visible: false
        Accessible.ignored: true
    }

    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: tile.theme.controlStroke
    }

    Column {
        x: 11
        width: tile.contentWidth
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        PlainLabel {
            objectName: "title"
            width: parent.width
            text: tile.title
            font: Theme.font(10.5)
            color: tile.theme.textTertiary
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
        Item {
            objectName: "numberRow"
            width: parent.width
            height: 25
            clip: true
            PlainLabel {
                id: numberText
                objectName: "number"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: tile.number
                font: Theme.font(20 * tile.numberScale, tile.quiet ? Font.Medium : Font.DemiBold)
                color: tile.numberColor !== null && tile.numberColor !== undefined ? tile.numberColor
                                                                                 : tile.theme.textPrimary
                maximumLineCount: 1
                Accessible.ignored: true
            }
            PlainLabel {
                objectName: "total"
                visible: tile.total !== ""
                anchors.left: numberText.right
                anchors.leftMargin: 1
                anchors.baseline: numberText.baseline
                text: tile.total
                font: Theme.font(13.5 * tile.numberScale)
                color: tile.theme.textTertiary
                maximumLineCount: 1
                Accessible.ignored: true
            }
        }
        PlainLabel {
            objectName: "line"
            width: parent.width
            // A space keeps the line's height when there is nothing to say.
            text: tile.line === "" ? " " : tile.line
            font: Theme.font(10.5 * tile.lineScale)
            color: tile.theme.textTertiary
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
}

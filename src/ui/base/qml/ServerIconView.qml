import QtQuick
import Torvik.Ui

// The small icon at the start of a server row: the server's glyph tinted in the secondary text
// colour, with an optional health badge set into a round cut-out of the glyph's
// bottom-trailing corner. A screen reader hears which server it stands for, and the badge's word
// when it has a badge.
Item {
    id: view

    // "asset", "symbol", "file" or "fallback", and the asset or symbol name or file path.
    property string iconKind: "fallback"
    property string iconName: ""
    property themeColors theme
    // The badge's health state; empty for no badge.
    property string badge: ""
    property bool checking: false
    property string word: ""
    /// The server the icon stands for, as a screen reader names it.
    property string serverName: ""
    property real size: 18

    readonly property bool marked: badge !== "" || checking
    // A logo the application does not carry is drawn as two letters instead.
    readonly property bool monogram: iconKind === "asset" && !Icons.hasAsset(iconName)
    // Share of the square the glyph fits into: logos and files 0.84, symbols as text of 0.72
    // of the size, the application's glyph the whole square.
    readonly property real box: iconKind === "asset" || iconKind === "file" ? 0.84
                                : iconKind === "symbol" ? Math.min(1, 0.72 * 1.2) : 1.0

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Graphic
    Accessible.name: [serverName, marked ? mark.spokenLabel : ""].filter(part => part !== "").join(", ")

    Image {
        objectName: "glyph"
        anchors.fill: parent
        visible: !view.monogram
        sourceSize: Qt.size(view.size, view.size)
        // The hole under the badge: a 12-point circle centred 1 point left of and 2 points
        // above the bottom-trailing corner, so a ring of background separates mark and glyph.
        source: view.monogram ? ""
                : Icons.url(view.iconKind, view.iconName, view.theme.textSecondary, view.box,
                            view.marked ? (view.size - 1) / view.size : 0,
                            view.marked ? (view.size - 2) / view.size : 0,
                            view.marked ? 6 / view.size : 0)
        // A user's file may change under the same name; its address carries its stamp.
        cache: view.iconKind !== "file"
        smooth: true
        Accessible.ignored: true
    }
    PlainLabel {
        objectName: "monogram"
        anchors.centerIn: parent
        visible: view.monogram
        text: visible ? Icons.monogram(view.iconName) : ""
        font: Theme.font(view.size * 0.5, Font.DemiBold)
        color: view.theme.textSecondary
        Accessible.ignored: true
    }
    HealthMark {
        id: mark
        objectName: "badge"
        visible: view.marked
        x: view.size - 6
        y: view.size - 7
        healthState: view.badge !== "" ? view.badge : "unknown"
        theme: view.theme
        checking: view.checking
        word: view.word
        // The icon speaks for its badge.
        Accessible.ignored: true
    }
}

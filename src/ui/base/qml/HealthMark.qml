import QtQuick
import Torvik.Ui

// The small glyph of one health state, in a fixed 10 × 10 frame so rows line up. While a check
// runs the glyph gives way to the turning arc. It speaks its word and never shows it.
Item {
    id: mark

    property string healthState: "unknown"
    property themeColors theme
    property bool checking: false
    // The spoken description; empty means the state's own word.
    property string word: ""

    readonly property string spokenLabel: checking ? "Checking again"
                                                   : (word !== "" ? word : Health.defaultLabel(healthState))
    // Which of the four shapes the state is drawn with, or "arc" while checking.
    readonly property string shape: {
        if (checking)
            return "arc"
        switch (healthState) {
        case "healthy": return "dot"
        case "degraded": return "ring"
        case "broken": return "diamond"
        case "selfManaged":
        case "paused":
        case "needsApp":
        case "off": return "dash"
        default: return "ring"
        }
    }
    readonly property color glyphColor: {
        switch (healthState) {
        case "healthy": return theme.statusHealthy
        case "degraded": return theme.statusDegraded
        case "broken": return theme.statusBroken
        case "needsApp": return theme.textSecondary
        default: return theme.textTertiary
        }
    }

    width: 10
    height: 10
    implicitWidth: 10
    implicitHeight: 10

    Accessible.role: Accessible.Indicator
    Accessible.name: spokenLabel

    Rectangle {
        objectName: "ring"
        visible: mark.shape === "ring"
        anchors.centerIn: parent
        width: 8
        height: 8
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: mark.glyphColor
        antialiasing: true
        Accessible.ignored: true
    }
    Rectangle {
        objectName: "dot"
        visible: mark.shape === "dot"
        anchors.centerIn: parent
        width: 8
        height: 8
        radius: 4
        color: mark.glyphColor
        antialiasing: true
        Accessible.ignored: true
    }
    Rectangle {
        objectName: "diamond"
        visible: mark.shape === "diamond"
        anchors.centerIn: parent
        // Exactly centred: the turned square's corners come within 0.05 of the frame.
        anchors.alignWhenCentered: false
        width: 7
        height: 7
        rotation: 45
        color: mark.glyphColor
        antialiasing: true
        Accessible.ignored: true
    }
    Rectangle {
        objectName: "dash"
        visible: mark.shape === "dash"
        anchors.centerIn: parent
        width: 7
        height: 2
        radius: 1
        color: mark.glyphColor
        antialiasing: true
        Accessible.ignored: true
    }
    CheckingArc {
        objectName: "arc"
        visible: mark.shape === "arc"
        anchors.centerIn: parent
        color: mark.theme.textSecondary
        period: 0.9
        Accessible.ignored: true
    }
}

import QtQml
import Torvik.Ui

// The colours of the card's tones ("broken", "degraded", "healthy", "neutral"): the text
// colour of reasons and state words, and the status colour of boxes and capsules.
QtObject {
    property themeColors theme

    function textColor(tone) {
        switch (tone) {
        case "broken": return theme.badText
        case "degraded": return theme.warnText
        case "healthy": return theme.goodText
        default: return theme.textSecondary
        }
    }
    function statusColor(tone) {
        switch (tone) {
        case "broken": return theme.statusBroken
        case "degraded": return theme.statusDegraded
        case "healthy": return theme.statusHealthy
        default: return theme.textSecondary
        }
    }
    function faint(color, alpha) {
        return Qt.rgba(color.r, color.g, color.b, alpha)
    }
}

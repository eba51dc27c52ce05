import QtQuick
import Torvik.Ui

// The background of the application's windows, in one of three looks: the glass look for the
// glass theme, a solid fill for the dark scheme, and the translucent menu look otherwise. The
// two translucent looks need a compositor: without one they are drawn as the solid fill of
// their scheme. When a translucent look is shown and `clearsHostWindow` is set, the hosting
// window is made transparent when the backdrop enters it; it is never made opaque again.
Item {
    id: backdrop

    property int scheme: ColorScheme.Light
    property bool isGlass: false
    property real cornerRadius: 0
    property bool clearsHostWindow: true
    property bool compositing: Appearance.compositing

    // "glass", "solid" or "menu".
    readonly property string look: isGlass ? "glass" : (scheme === ColorScheme.Dark ? "solid" : "menu")
    readonly property bool translucent: look !== "solid" && compositing
    readonly property themeColors schemeColors: Theme.colors(look === "solid" ? ColorScheme.Dark : scheme, false)
    readonly property var hostWindow: Window.window

    function clearHostWindow() {
        if (hostWindow && translucent && clearsHostWindow)
            hostWindow.color = "transparent"
    }

    onHostWindowChanged: clearHostWindow()
    onTranslucentChanged: clearHostWindow()
    Component.onCompleted: clearHostWindow()

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        // Only the glass look is rounded; callers clip the others when they need to.
        radius: backdrop.look === "glass" && backdrop.translucent ? backdrop.cornerRadius : 0
        color: {
            const base = backdrop.schemeColors.background
            if (!backdrop.translucent)
                return base
            // No blur of what lies behind is available: the looks are see-through fills.
            const alpha = backdrop.look === "glass" ? (backdrop.scheme === ColorScheme.Dark ? 0.72 : 0.62) : 0.86
            return Qt.rgba(base.r, base.g, base.b, alpha)
        }
    }
}

import QtQuick
import Torvik.Ui

// The background of the application's windows, in one of three looks: the glass look for the
// glass theme, a solid fill for the dark scheme, and the menu look otherwise. The menu look stands
// for a material that blurs what lies behind the window. No blur of other windows is at hand, and
// a see-through fill without one lets their text show through the window's own, so the menu look
// is its scheme's opaque fill. The glass look, chosen on purpose, stays see-through where a
// compositor blends windows, but dense enough that what lies behind stays a faint shade; without a
// compositor it is its scheme's opaque fill too. While the glass look is see-through and
// `clearsHostWindow` is set, the hosting window is made transparent when the backdrop enters it;
// it is never made opaque again.
Item {
    id: backdrop

    property int scheme: ColorScheme.Light
    property bool isGlass: false
    property real cornerRadius: 0
    property bool clearsHostWindow: true
    property bool compositing: Appearance.compositing

    // "glass", "solid" or "menu".
    readonly property string look: isGlass ? "glass" : (scheme === ColorScheme.Dark ? "solid" : "menu")
    readonly property bool translucent: look === "glass" && compositing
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
        // Only the see-through glass is rounded; callers clip the others when they need to.
        radius: backdrop.translucent ? backdrop.cornerRadius : 0
        color: {
            const base = backdrop.schemeColors.background
            if (!backdrop.translucent)
                return base
            // Without a blur, lines of text behind a thinner glass read as plainly as the
            // window's own dimmer text.
            return Qt.rgba(base.r, base.g, base.b, 0.95)
        }
    }
}

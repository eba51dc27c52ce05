import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The panel under the tray icon: tabs, search, overview tiles, the list of the chosen tab with
// its notes, and the footer, in a fixed 380 × 560 frame over the backdrop. The whole tree is
// made anew when the theme changes, as if the panel had been closed and opened again.
Item {
    id: root

    property var panel
    readonly property bool shown: Window.window ? Window.window.visible : false
    // The theme the tree was made for; set once, not bound, so a change can be noticed.
    property string builtTheme

    width: 380
    height: 560
    implicitWidth: 380
    implicitHeight: 560

    function opened() {
        if (panel)
            panel.perform("panelOpened")
    }
    function closed() {
        if (panel)
            panel.perform("panelClosed")
    }

    onShownChanged: shown ? opened() : closed()
    Component.onCompleted: {
        builtTheme = Appearance.themeRaw
        Appearance.apply()
        if (shown)
            opened()
    }
    Connections {
        target: Appearance
        function onThemeChanged() {
            if (root.builtTheme === Appearance.themeRaw)
                return
            root.closed()
            tree.active = false
            root.builtTheme = Appearance.themeRaw
            tree.active = true
            root.opened()
            Appearance.apply()
        }
    }
    WindowReader {
        objectName: "windowReader"
    }
    Loader {
        id: tree
        anchors.fill: parent
        focus: true
        sourceComponent: PanelContent {
            panel: root.panel
        }
    }
}

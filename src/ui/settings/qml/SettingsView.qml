import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The settings window's root: the tab strip across the top and the selected tab's pane below
// it, over the backdrop, at the window's fixed 540 × 692 (lower on a low screen, where the panes
// scroll). It follows the appearance theme: a
// theme chosen in the General tab shows here (and in the panel) at once. The keyboard focus
// starts on the tab strip, and comes back to it whenever another tab is shown, as the pane that
// held it is made anew; a control that goes with it (Reset, once pressed) hands it to the next,
// and a menu that closes gives it back to the control that opened it.
Item {
    id: root

    property var settings
    readonly property themeColors theme: Appearance.colors

    /// Puts the keyboard focus on the tab strip's selected tab.
    function focusTabStrip() {
        strip.focusSelected()
    }

    Connections {
        target: root.settings
        function onTabChanged() { root.focusTabStrip() }
    }
    FocusHandOn {
        area: root
    }
    // A menu (a config path's) or a dialog that lets the keyboard go gives it back to the control
    // that opened it, as the panel does; else to the tab strip.
    FocusTrail {
        area: root
        onNothingShows: root.focusTabStrip()
    }

    width: 540
    height: parent ? parent.height : 692
    implicitWidth: 540
    implicitHeight: 692

    Binding {
        target: Appearance
        property: "themeRaw"
        value: root.settings ? root.settings.general.theme : "system"
    }
    Connections {
        target: Appearance
        function onThemeChanged() { Appearance.apply() }
    }
    // The window comes on screen in the theme's colours also when the theme is the one it was.
    Component.onCompleted: Appearance.apply()

    PanelBackdrop {
        objectName: "backdrop"
        anchors.fill: parent
        scheme: Appearance.scheme
        isGlass: Appearance.isGlass
        cornerRadius: 0
        clearsHostWindow: true
    }
    Column {
        anchors.fill: parent
        spacing: 0
        SettingsTabStrip {
            id: strip
            objectName: "tabStrip"
            width: parent.width
            settings: root.settings
            theme: root.theme
        }
        Loader {
            id: pane
            objectName: "pane"
            width: parent.width
            height: parent.height - strip.height
            // The panes are made anew whenever the tab changes.
            sourceComponent: {
                switch (root.settings ? root.settings.tab : "general") {
                case "servers": return serversPane
                case "agents": return agentsPane
                case "connect": return connectPane
                case "about": return aboutPane
                default: return generalPane
                }
            }
        }
    }
    Component {
        id: generalPane
        GeneralPaneView { settings: root.settings; theme: root.theme }
    }
    Component {
        id: serversPane
        ServersPaneView { settings: root.settings; theme: root.theme }
    }
    Component {
        id: agentsPane
        AgentsPaneView { settings: root.settings; theme: root.theme }
    }
    Component {
        id: connectPane
        ConnectPaneView { settings: root.settings; theme: root.theme }
    }
    Component {
        id: aboutPane
        AboutPaneView { settings: root.settings; theme: root.theme }
    }
    ConfirmOpenDialog {
        actions: root.settings ? root.settings.paths : null
        theme: root.theme
    }
}

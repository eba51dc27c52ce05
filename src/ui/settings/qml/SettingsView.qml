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

    // The tab shown below the strip. It follows the chosen tab only once the keyboard is on that
    // tab, so that a screen reader hears the move first, not after the new pane has been made.
    property string paneTab: "general"
    onSettingsChanged: paneTab = settings ? settings.tab : "general"
    Connections {
        target: root.settings
        function onTabChanged() {
            root.focusTabStrip()
            root.paneTab = root.settings.tab
        }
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
    Component.onCompleted: {
        paneTab = settings ? settings.tab : "general"
        Appearance.apply()
    }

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
                switch (root.paneTab) {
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
    // What a config path's action could not do, shown for a moment over the foot of the window and
    // said to a screen reader as it comes.
    Rectangle {
        objectName: "settingsNote"
        readonly property string text: root.settings && root.settings.paths ? root.settings.paths.note : ""
        visible: text !== ""
        x: 20
        width: parent.width - 40
        y: parent.height - height - 16
        height: noteText.implicitHeight + 16
        radius: 8
        antialiasing: true
        color: root.theme.surface
        border.width: 1
        border.color: root.theme.controlStroke
        PlainLabel {
            id: noteText
            objectName: "settingsNoteText"
            x: 10
            y: 8
            width: parent.width - 20
            text: parent.text
            font: Theme.caption
            color: root.theme.textPrimary
            wrapMode: Text.Wrap
            // The announcer says it.
            Accessible.ignored: true
        }
    }
    Announcer {
        id: noteSaid
        objectName: "settingsAnnouncer"
    }
    // Each time, also when the words are those of the last note.
    Connections {
        target: root.settings ? root.settings.paths : null
        function onNoteChanged() {
            if (root.settings.paths.note !== "")
                noteSaid.say(root.settings.paths.note)
        }
    }
    ConfirmOpenDialog {
        actions: root.settings ? root.settings.paths : null
        theme: root.theme
    }
}

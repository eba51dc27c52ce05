import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The shortcut recorder: "Reset" for a shortcut other than Ctrl+Alt+M, and the button that
// shows the shortcut and, clicked, records the next combination. The window hands presses and
// keys to the recorder first; this button tells it where it is.
//
// Each of the two is one element for the keyboard and assistive technology: it takes the focus,
// Space and Return press it, and while the shortcut is off it is faded, inert and says so, with
// why as its description (a screen reader meets it unavailable, and would not know what frees it).
Row {
    id: recorder

    property var settings
    property themeColors theme
    readonly property var general: settings ? settings.general : ({})
    /// Why both wait: the switch beside them.
    readonly property string offHelp: "The shortcut is off: turn on Open with a shortcut to change it."

    spacing: 10

    AccessibleElement {
        id: reset
        objectName: "reset"
        anchors.verticalCenter: parent.verticalCenter
        width: resetLink.implicitWidth
        height: resetLink.implicitHeight
        visible: !!recorder.general.showsReset
        // Like the recorder, it waits while the shortcut is off: a reset then would wipe the
        // shortcut the user recorded and turned off only for now.
        enabled: !!recorder.general.hotKeyOn
        activeFocusOnTab: enabled || activeFocus
        Accessible.role: Accessible.Link
        Accessible.name: resetLink.title
        Accessible.description: enabled ? recorder.general.resetHelp || "" : recorder.offHelp
        actionNames: ["Press"]
        onActionTriggered: press()
        Keys.onSpacePressed: press()
        Keys.onReturnPressed: press()
        Keys.onEnterPressed: press()

        function press() {
            if (enabled)
                recorder.settings.resetShortcut()
        }

        LinkButton {
            id: resetLink
            title: "Reset"
            theme: recorder.theme
            Accessible.ignored: true
            activeFocusOnTab: false
            onClicked: reset.press()
        }
        HoverHandler { id: resetHover }
        PlainToolTip {
            visible: resetHover.hovered
            text: recorder.general.resetHelp || ""
        }
        FocusRing {
            theme: recorder.theme
            spread: 4
        }
    }
    AccessibleElement {
        id: recorderControl
        objectName: "recorderControl"
        anchors.verticalCenter: parent.verticalCenter
        width: button.implicitWidth
        height: button.implicitHeight
        enabled: !!recorder.general.hotKeyOn
        activeFocusOnTab: enabled || activeFocus
        Accessible.role: Accessible.Button
        Accessible.name: recorder.general.shortcutLabel || ""
        Accessible.description: enabled ? recorder.general.shortcutHelp || "" : recorder.offHelp
        actionNames: ["Press"]
        // Recording starts as with a click; while it records, the window hands every key to it.
        onActionTriggered: button.clicked()
        Keys.onSpacePressed: button.clicked()
        Keys.onReturnPressed: button.clicked()
        Keys.onEnterPressed: button.clicked()

        Button {
            id: button
            objectName: "recorderButton"
            anchors.fill: parent
            focusPolicy: Qt.NoFocus
            implicitHeight: 24
            leftPadding: 10
            rightPadding: 10
            Accessible.ignored: true
            Component.onCompleted: if (recorder.settings) recorder.settings.setRecorderButton(button)
            onClicked: if (recorderControl.enabled) recorder.settings.recorderClicked()
            background: Rectangle {
                radius: 6
                color: recorder.general.recording ? recorder.theme.selectedFill : recorder.theme.fieldFill
                border.width: 1
                border.color: recorder.theme.controlStroke
                opacity: button.enabled ? 1 : 0.5
            }
            contentItem: PlainLabel {
                objectName: "recorderTitle"
                text: recorder.general.shortcutTitle || ""
                font: Theme.font(12)
                color: button.enabled ? recorder.theme.textPrimary : recorder.theme.textTertiary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            HoverHandler { id: buttonHover }
            PlainToolTip {
                visible: buttonHover.hovered
                text: recorder.general.shortcutHelp || ""
            }
        }
        FocusRing {
            theme: recorder.theme
            radius: 8
        }
    }
}

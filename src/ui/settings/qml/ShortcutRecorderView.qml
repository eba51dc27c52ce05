import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The shortcut recorder: "Reset" for a shortcut other than Ctrl+Alt+M, and the button that
// shows the shortcut and, clicked, records the next combination. The window hands presses and
// keys to the recorder first; this button tells it where it is.
Row {
    id: recorder

    property var settings
    property themeColors theme
    readonly property var general: settings ? settings.general : ({})

    spacing: 10

    LinkButton {
        objectName: "reset"
        anchors.verticalCenter: parent.verticalCenter
        visible: !!recorder.general.showsReset
        // Like the recorder, it waits while the shortcut is off: a reset then would wipe the
        // shortcut the user recorded and turned off only for now.
        enabled: !!recorder.general.hotKeyOn
        title: "Reset"
        theme: recorder.theme
        onClicked: recorder.settings.resetShortcut()
        HoverHandler { id: resetHover }
        PlainToolTip {
            visible: resetHover.hovered
            text: recorder.general.resetHelp || ""
        }
    }
    Button {
        id: button
        objectName: "recorderButton"
        enabled: !!recorder.general.hotKeyOn
        focusPolicy: Qt.NoFocus
        implicitHeight: 24
        leftPadding: 10
        rightPadding: 10
        Accessible.name: recorder.general.shortcutLabel || ""
        // Qt's buttons take no press from assistive technology: it records as a click does.
        Accessible.onPressAction: if (button.enabled) button.clicked()
        Component.onCompleted: if (recorder.settings) recorder.settings.setRecorderButton(button)
        onClicked: recorder.settings.recorderClicked()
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
}

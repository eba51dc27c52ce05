import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik.Ui

// The warning before a config file opens in an editor: "Open <file>?", the path and what could
// go wrong, with Cancel as the default button (Return and Escape cancel). Shown while the window
// has a path waiting for the answer, on an opaque surface in every look, so that nothing behind
// it shows through its text. A screen reader hears a dialog named by its title, then its text. A
// press of the pointer that came with its showing (a double click's second) answers nothing.
Dialog {
    id: dialog

    property ConfigPathActions actions
    property themeColors theme
    readonly property var request: actions ? actions.confirmOpen : ({})
    readonly property bool asking: !!request && (request.path || "") !== ""

    objectName: "confirmOpen"
    // Its own header stays empty: the title is drawn below as plain text.
    header: null
    footer: null
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 320
    modal: true
    focus: true
    visible: asking
    closePolicy: Popup.CloseOnEscape
    padding: 16
    onClosed: if (asking) actions.answerOpen(false)

    // The dialog as a screen reader meets it (the element of the popup itself) is called by its
    // title and described by its text.
    Binding {
        target: dialog.contentItem ? dialog.contentItem.parent : null
        property: "Accessible.name"
        value: dialog.request.title || ""
    }
    Binding {
        target: dialog.contentItem ? dialog.contentItem.parent : null
        property: "Accessible.description"
        value: dialog.request.details || ""
    }

    // Qt passes no change of its window's palette on to the controls inside a popup: they keep the
    // colours they were made with. The settings window makes its warning once, with the window, so a
    // theme chosen there later left the buttons in the look before. They draw with the colours of
    // the window's palette, which follows the theme, whenever it changes.
    readonly property var windowColors: parent && parent.Window.window ? parent.Window.window.palette : null
    component WarningButton: Button {
        font: Theme.font(12)
        palette.button: dialog.windowColors ? dialog.windowColors.button : "transparent"
        palette.buttonText: dialog.windowColors ? dialog.windowColors.buttonText : "transparent"
        palette.highlight: dialog.windowColors ? dialog.windowColors.highlight : "transparent"
        palette.window: dialog.windowColors ? dialog.windowColors.window : "transparent"
    }

    background: Rectangle {
        objectName: "confirmSurface"
        radius: 10
        color: dialog.theme.surface
        border.width: 1
        border.color: dialog.theme.controlStroke
        PressGuard {
            objectName: "confirmPressGuard"
            anchors.fill: parent
        }
    }
    contentItem: ColumnLayout {
        spacing: 8
        Keys.onReturnPressed: dialog.actions.answerOpen(false)
        Keys.onEnterPressed: dialog.actions.answerOpen(false)
        PlainLabel {
            objectName: "confirmTitle"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            text: dialog.request.title || ""
            font: Theme.font(13, Font.DemiBold)
            color: dialog.theme.textPrimary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        PlainLabel {
            objectName: "confirmDetails"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: dialog.request.details || ""
            font: Theme.caption
            color: dialog.theme.textSecondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            WarningButton {
                objectName: "confirmOpenButton"
                text: "Open"
                // Qt's buttons take no press from assistive technology.
                Accessible.onPressAction: clicked()
                onClicked: dialog.actions.answerOpen(true)
                FocusRing {
                    theme: dialog.theme
                }
            }
            WarningButton {
                objectName: "confirmCancelButton"
                text: "Cancel"
                Accessible.onPressAction: clicked()
                highlighted: true
                focus: true
                onClicked: dialog.actions.answerOpen(false)
                FocusRing {
                    theme: dialog.theme
                }
            }
        }
    }
}

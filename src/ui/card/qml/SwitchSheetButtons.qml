import QtQuick
import Torvik.Ui

// The bar under a switch preview, 340 × 47: "Cancel" (or "Close" when nothing would change) and
// the confirm button, whose title follows the plan and the ticks.
Item {
    id: bar

    property var bridge
    property themeColors theme
    readonly property var fields: bridge ? bridge.view : ({})

    width: 340
    height: 47
    implicitWidth: 340
    implicitHeight: 47

    Rectangle {
        width: parent.width
        height: 1
        color: bar.theme.divider
    }
    Row {
        x: 16
        y: 1 + 11
        width: parent.width - 32
        height: parent.height - 1 - 22
        spacing: 6
        CardButton {
            objectName: "dismissButton"
            width: confirm.visible ? (parent.width - parent.spacing) / 2 : parent.width
            height: parent.height
            title: bar.fields.dismissTitle || ""
            fillsWidth: true
            theme: bar.theme
            onClicked: bar.bridge.perform("dismiss")
        }
        CardButton {
            id: confirm
            objectName: "confirmButton"
            visible: !!bar.fields.hasConfirm
            enabled: !!bar.fields.confirmEnabled
            width: (parent.width - parent.spacing) / 2
            height: parent.height
            title: bar.fields.confirmTitle || ""
            // Disabled with nothing ticked: its help says why, as the sheet's line does.
            help: bar.fields.confirmBlocked || ""
            fillsWidth: true
            theme: bar.theme
            onClicked: bar.bridge.perform("confirm")
        }
    }
}

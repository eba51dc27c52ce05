import QtQuick
import Torvik.Ui

// The header of a folded section of tools: a rule, then the fold's row with its "Hide all" or
// "Show all" button at its natural size.
Column {
    id: fold

    property var fields: ({})
    property themeColors theme
    signal toggled()
    signal buttonClicked()

    spacing: 6

    Rectangle {
        width: parent.width
        height: 1
        color: fold.theme.divider
    }
    Item {
        width: parent.width
        height: Math.max(row.implicitHeight, button.visible ? button.implicitHeight : 0)
        ShowMoreRow {
            id: row
            objectName: "foldRow"
            anchors.left: parent.left
            anchors.right: button.visible ? button.left : parent.right
            anchors.rightMargin: button.visible ? 8 : 0
            anchors.verticalCenter: parent.verticalCenter
            title: fold.fields.title || ""
            expanded: !!fold.fields.expanded
            help: fold.fields.help || ""
            theme: fold.theme
            onClicked: fold.toggled()
        }
        CardButton {
            id: button
            objectName: "foldButton"
            visible: (fold.fields.buttonTitle || "") !== ""
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: implicitWidth
            title: fold.fields.buttonTitle || ""
            help: fold.fields.buttonHelp || ""
            theme: fold.theme
            onClicked: fold.buttonClicked()
        }
    }
}

import QtQuick
import Torvik.Ui

// The switch preview as a screen reader meets it: one dialog, called by the preview's question and
// described by who asked for it and what it promises, that holds the preview and its button bar,
// which stands apart from it below the scroll area. While no preview shows it stands for nothing
// of its own: what it holds is read as if it were not there. A press of the pointer that came
// with its showing (a double click's second) answers nothing in it.
Item {
    id: dialog
    /// The preview shown, or none.
    property SwitchSheet preview
    property bool shown: false

    Accessible.role: Accessible.Dialog
    Accessible.name: preview ? preview.dialogName : ""
    Accessible.description: preview ? preview.dialogDescription : ""
    Accessible.ignored: !shown

    PressGuard {
        objectName: "sheetPressGuard"
        anchors.fill: parent
        visible: dialog.shown
    }
}

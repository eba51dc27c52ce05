import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik.Ui

// A full-width fold button: its title, and a chevron pointing up when unfolded, down otherwise.
Item {
    id: fold

    property string title
    property bool expanded: false
    property string help
    property themeColors theme
    signal clicked()

    implicitHeight: label.implicitHeight + 6
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.onPressAction: fold.clicked()

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: 3
        spacing: 0
        PlainLabel {
            id: label
            objectName: "foldTitle"
            text: fold.title
            font: Theme.font(12)
            color: area.containsMouse ? fold.theme.textPrimary : fold.theme.textSecondary
            Layout.fillWidth: true
        }
        Item {
            Layout.preferredWidth: 24
            Layout.fillHeight: true
            SymbolImage {
                anchors.centerIn: parent
                name: fold.expanded ? "chevron.up" : "chevron.down"
                pointSize: 10
                color: fold.theme.textTertiary
            }
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: fold.clicked()
    }
    PlainToolTip {
        visible: area.containsMouse && help !== ""
        text: help
    }
}

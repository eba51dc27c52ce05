import QtQuick
import Torvik.Ui

// A row's copy button: the copy symbol, or a check mark while its copy is marked; the whole
// 24 × 22 cell takes the click. It is a stop of the Tab order, and Space or Return copies.
Item {
    id: button

    property themeColors theme
    property bool copied: false
    property string help: ""
    property string label: ""
    signal clicked()

    width: 24
    height: 22
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: help
    Accessible.onPressAction: button.clicked()
    Keys.onSpacePressed: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    SymbolImage {
        anchors.centerIn: parent
        name: button.copied ? "checkmark" : "doc.on.doc"
        pointSize: 12
        color: button.copied ? button.theme.statusHealthy : button.theme.textSecondary
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    PlainToolTip {
        visible: area.containsMouse
        text: button.help
    }
    FocusRing {
        theme: button.theme
    }
}

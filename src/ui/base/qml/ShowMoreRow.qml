import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik.Ui

// A full-width fold button: its title, and a chevron pointing up when unfolded, down otherwise.
// It is called what it shows and says whether it is open; its help text is its tool tip and its
// description. Tab reaches it, and Space or Return presses it.
AccessibleElement {
    id: fold

    property string title
    property string help
    property themeColors theme
    signal clicked()

    implicitHeight: label.implicitHeight + 6
    height: implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: help
    Accessible.ignored: !visible && title === ""
    // `expanded` is the element's own: the chevron and assistive technology follow it.
    expandable: true
    actionNames: ["Press"]
    onActionTriggered: fold.clicked()
    Keys.onSpacePressed: event => fold.press(event)
    Keys.onReturnPressed: event => fold.press(event)
    Keys.onEnterPressed: event => fold.press(event)

    function press(event) {
        event.accepted = true
        if (!event.isAutoRepeat)
            fold.clicked()
    }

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
        visible: area.containsMouse && fold.help !== ""
        text: fold.help
    }
    FocusRing {
        // Clear of the title, which starts at the row's edge.
        spread: 4
        theme: fold.theme
    }
}

import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The footer's square icon button: a 24-point square with a symbol, a fill when selected or
// hovered, a tooltip and spoken label from `title`. Tab reaches it; Space or Return presses it.
Item {
    id: button

    property string systemImage
    property string title
    property themeColors theme
    property bool selected: false
    // A colour for the icon only; the theme's secondary text colour when not given.
    property var tint: null
    property bool spinning: false
    property bool disabled: false
    readonly property bool isHovered: area.containsMouse
    // Where the pointer is over the button, in the button's coordinates (a menu opens there).
    readonly property point pointer: Qt.point(area.mouseX, area.mouseY)

    signal clicked()

    width: 24
    height: 24
    implicitWidth: 24
    implicitHeight: 24
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (!button.disabled)
                button.clicked()
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.selected: selected
    Accessible.onPressAction: if (!disabled) button.clicked()

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 6
        color: button.selected ? button.theme.selectedFill
                               : (button.isHovered && !button.disabled ? button.theme.rowHighlight : "transparent")
    }
    SpinnableIcon {
        objectName: "icon"
        anchors.centerIn: parent
        systemName: button.systemImage
        spinning: button.spinning
        period: 1.1
        pointSize: 13
        color: button.tint !== null && button.tint !== undefined ? button.tint : button.theme.textSecondary
    }
    MouseArea {
        id: area
        // A click puts the tip away until the pointer comes back: it would lie over what the click
        // opened (the application menu).
        property bool tipDismissed: false
        anchors.fill: parent
        // Hover is tracked even while disabled; only the click is refused.
        hoverEnabled: true
        cursorShape: button.disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
        onPressed: tipDismissed = true
        onContainsMouseChanged: if (!containsMouse) tipDismissed = false
        onClicked: if (!button.disabled) button.clicked()
    }
    PlainToolTip {
        visible: area.containsMouse && !area.tipDismissed && title !== ""
        text: title
    }
    FocusRing {
        theme: button.theme
    }
}

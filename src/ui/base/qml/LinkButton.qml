import QtQuick
import Torvik.Ui

// A button drawn as a link: caption text in the link colour, faded while disabled. Tab reaches
// it; Space or Return presses it.
PlainLabel {
    id: link

    property string title
    property themeColors theme
    signal clicked()

    text: title
    font: Theme.caption
    // The desktop's link colour, fixed like the other system colours.
    color: theme.isDark ? "#419cff" : "#0068da"
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Link
    Accessible.name: title
    // Hidden without a title, it has nothing to say.
    Accessible.ignored: !visible && title === ""
    Accessible.onPressAction: if (link.enabled) link.clicked()
    // A control that speaks for the link (and takes the keys for it) turns this off.
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (!event.isAutoRepeat)
                link.clicked()
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
    FocusRing {
        theme: link.theme
    }
}

import QtQuick
import Torvik.Ui

// A button that copies: a click calls `copy`, and when it copied something the button flashes its
// `copiedTitle` on the accent colour for 1.6 seconds (a second copy meanwhile starts the wait
// again), then fades back. Tab reaches it, and Space or Return copies. The copy is of the server
// the card shows: when the card turns to another server (or to none) the flash goes at once.
Item {
    id: control

    property string title
    property string help
    property string copiedTitle
    property themeColors theme
    // A function that copies and returns whether it did.
    property var copy: function() { return false }
    property bool copied: false
    /// What the flash may spread over where its text does not fit the button at its size (the row
    /// of buttons it stands in): a flash is read whole, never cut, at the button's font.
    property Item flashRoom: parent
    // Over the buttons beside it while it flashes.
    z: copied || flash.opacity > 0 ? 1 : 0
    /// The card (a CardBridge) whose server the copy is of.
    property QtObject card: null

    // The card fills this button's place with another server's: that server copied nothing.
    Connections {
        target: control.card
        function onLeavingServer() { control.forget() }
    }
    /// Ends the flash at once, without its fade.
    function forget() {
        reset.stop()
        fade.enabled = false
        control.copied = false
        fade.enabled = true
    }

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: copied ? copiedTitle : title
    Accessible.description: help
    Accessible.onPressAction: control.flash()
    activeFocusOnTab: true
    Keys.onSpacePressed: event => control.press(event)
    Keys.onReturnPressed: event => control.press(event)
    Keys.onEnterPressed: event => control.press(event)

    function press(event) {
        event.accepted = true
        if (!event.isAutoRepeat)
            control.flash()
    }

    function flash() {
        if (!control.copy())
            return
        control.copied = true
        reset.restart()
    }

    CardButton {
        id: button
        objectName: "copyButton"
        anchors.fill: parent
        title: control.title
        help: control.help
        fillsWidth: true
        theme: control.theme
        // The control takes the keyboard and speaks for the button.
        activeFocusOnTab: false
        Accessible.ignored: true
        onClicked: control.flash()
    }
    Rectangle {
        id: flash
        objectName: "flash"
        // As wide as its text needs, the button's width at least, kept inside the room.
        readonly property real needed: check.width + 4 + flashTitle.implicitWidth + 16
        readonly property real roomLeft: control.flashRoom ? control.flashRoom.mapToItem(control, 0, 0).x : 0
        readonly property real roomWidth: control.flashRoom ? control.flashRoom.width : control.width
        width: Math.max(control.width, Math.min(needed, roomWidth))
        height: control.height
        x: Math.max(roomLeft, Math.min((control.width - width) / 2, roomLeft + roomWidth - width))
        radius: 6
        antialiasing: true
        color: Theme.claudeOrange
        opacity: control.copied ? 1 : 0
        Accessible.ignored: true
        Behavior on opacity {
            id: fade
            NumberAnimation {
                duration: control.copied ? 150 : 450
                easing.type: control.copied ? Easing.OutQuad : Easing.InOutQuad
            }
        }
        Item {
            anchors.centerIn: parent
            width: Math.min(check.width + 4 + flashTitle.implicitWidth, parent.width - 16)
            height: Math.max(check.height, flashTitle.implicitHeight)
            SymbolImage {
                id: check
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark"
                pointSize: 11
                color: "white"
            }
            PlainLabel {
                id: flashTitle
                objectName: "flashTitle"
                x: check.width + 4
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x
                text: control.copiedTitle
                font: Theme.font(12, Font.Medium)
                color: "white"
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: 6
                minimumPixelSize: 8
                elide: Text.ElideRight
            }
        }
    }
    FocusRing {
        theme: control.theme
        radius: 8
    }
    Timer {
        id: reset
        interval: 1600
        onTriggered: control.copied = false
    }
}

import QtQuick
import QtQuick.Controls

// A menu item whose title is drawn exactly as given. A path or a name in a menu may look like
// markup, and the style's own label would draw it as rich text; this one draws its characters.
// Its icon, when it has one, stands before the title, as the style draws it, and its key
// equivalent ("Ctrl+Q"), when it has one, at the trailing edge. It asks for the width of what it
// shows; given less, the title is cut in the middle, so that a path keeps its file name.
MenuItem {
    id: item

    /// The keys that choose the item while its menu is open, as the desktop writes them; empty for
    /// none.
    property string shortcutText: ""

    // Qt's items take no press from assistive technology: it chooses the item as a click does.
    Accessible.name: item.text
    Accessible.description: item.shortcutText
    Accessible.onPressAction: if (item.enabled) item.clicked()

    // The style's background asks for a fixed width; the item asks for what its content needs.
    Component.onCompleted: if (background) background.implicitWidth = 0

    // A press that belongs to the click that opened the menu (the second click of a double
    // click) is taken here and chooses nothing.
    MouseArea {
        anchors.fill: parent
        z: 1
        enabled: !!item.menu && !!item.menu.guarding
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => mouse.accepted = item.menu.belongsToOpening(mapToItem(null, mouse.x, mouse.y))
    }

    contentItem: Item {
        readonly property real arrowPadding: item.subMenu && item.arrow ? item.arrow.width + item.spacing : 0
        readonly property real indicatorPadding: item.checkable && item.indicator ? item.indicator.width + item.spacing : 0
        readonly property bool hasIcon: item.icon.source.toString() !== ""
        readonly property real keysPadding: keys.visible ? keys.implicitWidth + 3 * item.spacing : 0

        implicitWidth: indicatorPadding + (hasIcon ? item.icon.width + item.spacing : 0) + label.implicitWidth
                       + keysPadding + arrowPadding
        implicitHeight: Math.max(label.implicitHeight, hasIcon ? item.icon.height : 0)

        Image {
            id: glyph
            objectName: "menuItemIcon"
            visible: parent.hasIcon
            x: parent.indicatorPadding
            anchors.verticalCenter: parent.verticalCenter
            width: item.icon.width
            height: item.icon.height
            sourceSize: Qt.size(width, height)
            source: item.icon.source
            fillMode: Image.PreserveAspectFit
        }
        PlainLabel {
            id: label
            objectName: "menuItemText"
            x: parent.indicatorPadding + (parent.hasIcon ? item.icon.width + item.spacing : 0)
            width: Math.max(0, parent.width - x - parent.keysPadding - parent.arrowPadding)
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font: item.font
            // As the desktop style draws its titles: light on the highlight of the item under the
            // pointer.
            color: item.down || item.highlighted ? item.palette.highlightedText : item.palette.text
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        PlainLabel {
            id: keys
            objectName: "menuItemKeys"
            visible: item.shortcutText !== ""
            anchors.right: parent.right
            anchors.rightMargin: parent.arrowPadding
            anchors.verticalCenter: parent.verticalCenter
            text: item.shortcutText
            font: item.font
            color: label.color
            opacity: item.down || item.highlighted ? 1 : 0.6
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
}

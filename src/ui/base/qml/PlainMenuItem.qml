import QtQuick
import QtQuick.Controls

// A menu item whose title is drawn exactly as given. A path or a name in a menu may look like
// markup, and the style's own label would draw it as rich text; this one draws its characters.
// Its icon, when it has one, stands before the title, as the style draws it.
MenuItem {
    id: item

    // Qt's items take no press from assistive technology: it chooses the item as a click does.
    Accessible.name: item.text
    Accessible.onPressAction: if (item.enabled) item.clicked()

    contentItem: Item {
        readonly property real arrowPadding: item.subMenu && item.arrow ? item.arrow.width + item.spacing : 0
        readonly property real indicatorPadding: item.checkable && item.indicator ? item.indicator.width + item.spacing : 0
        readonly property bool hasIcon: item.icon.source.toString() !== ""

        implicitWidth: indicatorPadding + (hasIcon ? item.icon.width + item.spacing : 0) + label.implicitWidth
                       + arrowPadding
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
            width: Math.max(0, parent.width - x - parent.arrowPadding)
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font: item.font
            // As the desktop style draws its titles: light on the highlight of the item under the
            // pointer.
            color: item.down || item.highlighted ? item.palette.highlightedText : item.palette.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}

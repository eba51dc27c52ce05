import QtQuick
import Torvik.Ui

// A list section's title in capitals, with its count at the trailing edge when there is one. A
// screen reader hears one heading: the title as written, then the count.
Item {
    id: header

    property string title
    // A count, or a negative number for none.
    property int count: -1
    property themeColors theme

    readonly property font headerFont: Theme.font(10.5, Font.DemiBold, 0.6)

    Accessible.role: Accessible.Heading
    Accessible.name: title + (count >= 0 ? " " + count : "")
    Accessible.ignored: title === ""

    implicitHeight: Math.max(titleText.implicitHeight, countText.implicitHeight)
    implicitWidth: titleText.implicitWidth + (count >= 0 ? 8 + countText.implicitWidth : 0)

    PlainLabel {
        id: titleText
        objectName: "title"
        anchors.left: parent.left
        anchors.right: countText.visible ? countText.left : parent.right
        anchors.rightMargin: countText.visible ? 8 : 0
        anchors.verticalCenter: parent.verticalCenter
        text: header.title.toLocaleUpperCase()
        font: header.headerFont
        color: header.theme.textSecondary
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    PlainLabel {
        id: countText
        objectName: "count"
        visible: header.count >= 0
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: header.count >= 0 ? String(header.count) : ""
        font: header.headerFont
        color: header.theme.textSecondary
    }
}

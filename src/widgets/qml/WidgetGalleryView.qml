import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The widgets to choose from, drawn from the sample snapshot: each in every size it comes in,
// with its name, what it shows and a button that puts it on the desktop.
Rectangle {
    id: gallery

    required property var samples
    required property bool dark

    readonly property color textColor: dark ? "#f2f2f2" : "#1d1d1f"
    readonly property color captionColor: dark ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(0, 0, 0, 0.6)

    color: dark ? "#1e1e20" : "#ececee"
    implicitWidth: 24 + 170 + 24 + 364 + 24
    implicitHeight: flow.implicitHeight + 48

    Flow {
        id: flow
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        Repeater {
            model: gallery.samples
            delegate: Column {
                required property var modelData
                required property int index
                objectName: "galleryEntry_" + modelData.kind + "_" + modelData.family
                spacing: 6
                width: modelData.widgetWidth

                PlacedWidgetView {
                    bridge: modelData
                    interactive: false
                }

                PlainLabel {
                    width: parent.width
                    elide: Text.ElideRight
                    text: modelData.displayName
                    font: Theme.font(13, Font.DemiBold)
                    color: gallery.textColor
                }

                PlainLabel {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: modelData.description
                    font: Theme.font(11)
                    color: gallery.captionColor
                }

                Button {
                    objectName: "addButton"
                    text: "Add Widget"
                    onClicked: modelData.addWidgets()
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The widgets to choose from, drawn from the sample snapshot: each in every size it comes in,
// with its name, what it shows and a button that puts it on the desktop. A screen reader hears
// each name as a heading, the sample's texts, what it shows, and a button named by its widget
// (and its size, where the widget comes in two). In a window lower than they are (on a low
// screen) the samples scroll, and a button that takes the keyboard scrolls into view.
Rectangle {
    id: gallery

    required property var samples
    required property bool dark

    readonly property color textColor: dark ? "#f2f2f2" : "#1d1d1f"
    readonly property color captionColor: dark ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(0, 0, 0, 0.6)
    readonly property themeColors theme: Theme.colors(dark ? ColorScheme.Dark : ColorScheme.Light, false)

    /// How many sizes of that widget the gallery shows.
    function sizesOf(kind) {
        let sizes = 0
        for (let i = 0; i < samples.length; ++i)
            sizes += samples[i].kind === kind ? 1 : 0
        return sizes
    }

    color: dark ? "#1e1e20" : "#ececee"
    implicitWidth: 24 + 170 + 24 + 364 + 24
    implicitHeight: flow.implicitHeight + 48

    // Scrolls the least amount that shows `control`, which took the keyboard, with its focus ring.
    function reveal(control) {
        const ring = 4
        const top = control.mapToItem(scroller.contentItem, 0, 0).y - ring
        const bottom = top + control.height + 2 * ring
        if (top < scroller.contentY)
            scroller.contentY = Math.max(0, top)
        else if (bottom > scroller.contentY + scroller.height)
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height, bottom - scroller.height)
    }

    Flickable {
        id: scroller
        objectName: "galleryScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: flow.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            Accessible.ignored: true
        }

        Flow {
            id: flow
            x: 24
            y: 24
            width: gallery.implicitWidth - 48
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

                    SpokenLabel {
                        objectName: "galleryTitle"
                        width: parent.width
                        elide: Text.ElideRight
                        text: modelData.displayName
                        font: Theme.font(13, Font.DemiBold)
                        color: gallery.textColor
                        Accessible.role: Accessible.Heading
                    }

                    SpokenLabel {
                        objectName: "galleryDescription"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: modelData.description
                        font: Theme.font(11)
                        color: gallery.captionColor
                    }

                    CardButton {
                        id: addButton
                        objectName: "addButton"
                        height: 26
                        title: "Add Widget"
                        spoken: "Add " + modelData.displayName
                                + (gallery.sizesOf(modelData.kind) > 1 ? ", " + modelData.family : "")
                        theme: gallery.theme
                        // The gallery opens with the keyboard on its first button.
                        focus: index === 0
                        onClicked: modelData.addWidgets()
                        onActiveFocusChanged: if (activeFocus) gallery.reveal(addButton)
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The widgets to choose from, drawn from the sample snapshot: each in every size it comes in,
// with its name, what it shows, a button that puts it on the desktop and, while one of them is
// there, one that takes it off again (the newest). A screen reader hears each name as a heading,
// the sample's texts, what it shows, and buttons named by their widget (and its size, where the
// widget comes in two). Tab past the last button, or Shift+Tab before the first, goes on to the
// widgets on the desktop. In a window lower than they are (on a low screen) the samples scroll, and
// a button that takes the keyboard scrolls into view.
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

    /// The keyboard comes back from a widget on the desktop: to the first button, or to the last
    /// one coming back with Shift+Tab.
    function takeKeyboard(forward) {
        const entry = entries.itemAt(forward ? 0 : entries.count - 1)
        if (entry)
            (forward ? entry.firstButton : entry.lastButton).forceActiveFocus(Qt.TabFocusReason)
    }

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
                id: entries
                model: gallery.samples
                delegate: Column {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property bool isLast: index === gallery.samples.length - 1
                    readonly property Item firstButton: addButton
                    readonly property Item lastButton: removeButton.visible ? removeButton : addButton
                    /// What its buttons add to their words: the size, where the widget comes in two.
                    readonly property string sizeWords: gallery.sizesOf(modelData.kind) > 1 ? ", " + modelData.family : ""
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

                    Flow {
                        width: parent.width
                        spacing: 6

                        CardButton {
                            id: addButton
                            objectName: "addButton"
                            height: 26
                            title: "Add Widget"
                            spoken: "Add " + entry.modelData.displayName + entry.sizeWords
                            theme: gallery.theme
                            // The gallery opens with the keyboard on its first button.
                            focus: entry.index === 0
                            onClicked: entry.modelData.addWidgets()
                            onActiveFocusChanged: if (activeFocus) gallery.reveal(addButton)
                            Keys.onBacktabPressed: event => event.accepted = entry.index === 0 && entry.modelData.handKeyboardOn(false)
                            Keys.onTabPressed: event => event.accepted = entry.isLast && !removeButton.visible
                                                                         && entry.modelData.handKeyboardOn(true)
                        }
                        CardButton {
                            id: removeButton
                            objectName: "removeButton"
                            visible: entry.modelData.placedCount > 0
                            height: 26
                            title: "Remove Widget"
                            spoken: "Remove " + entry.modelData.displayName + entry.sizeWords
                            theme: gallery.theme
                            onClicked: {
                                const hadKeyboard = activeFocus
                                entry.modelData.remove()
                                // The last of them gone: the keyboard stays with this widget.
                                if (hadKeyboard && !visible)
                                    addButton.forceActiveFocus(Qt.TabFocusReason)
                            }
                            onActiveFocusChanged: if (activeFocus) gallery.reveal(removeButton)
                            Keys.onTabPressed: event => event.accepted = entry.isLast && entry.modelData.handKeyboardOn(true)
                        }
                    }
                }
            }
        }
    }
}

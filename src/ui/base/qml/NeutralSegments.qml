import QtQuick
import QtQuick.Controls
import Torvik.Ui

// A segmented control drawn in the theme's colours: equal segments on a rounded track, the
// selected one on a raised fill. Choosing a segment reports it; an owner that does not set
// `selection` from what it stores has it set here. With `takesFocus` the control is one stop of
// the Tab order, its selected segment, whose ring shows; Left and Right choose the segment beside
// it.
Item {
    id: control

    // The segments from left to right: [{ value: …, title: "…" }, …].
    property var options: []
    property var selection
    property themeColors theme
    property real segmentHeight: 24
    property real fontSize: 12
    property string accessibilityLabel: ""
    /// Where one of many such controls is heard by its segments alone (a list of them, one per
    /// server), the name of what it sets: each segment is heard as "<owner>: <title>".
    property string spokenOwner: ""
    // When given, segment i shows the symbol at index i instead of its title.
    property var symbols: null
    // The track's fill; the theme's field fill when not given.
    property var trackFill: null
    // Whether the keyboard reaches it: in a window that leaves keys to its controls.
    property bool takesFocus: false

    signal picked(var value)

    function choose(value) {
        control.picked(value)
        // Assigned only when the owner did not: an assignment would end the owner's binding.
        if (control.selection !== value)
            control.selection = value
    }
    /// Chooses the segment that many places from the selected one, kept within the control, and
    /// gives it the focus.
    function step(by) {
        let place = -1
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === selection)
                place = i
        const next = Math.max(0, Math.min(options.length - 1, place + by))
        if (next === place || options.length === 0)
            return
        choose(options[next].value)
        const segment = segments.itemAt(next)
        if (segment)
            segment.forceActiveFocus(Qt.TabFocusReason)
    }
    /// Gives the keyboard to the selected segment.
    function focusSelected() {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].value === selection && segments.itemAt(i))
                segments.itemAt(i).forceActiveFocus(Qt.TabFocusReason)
        }
    }
    // A selection made from outside while a segment had the keyboard takes the keyboard with it:
    // it would stay on a segment that is no longer the one Tab reaches.
    onSelectionChanged: {
        for (let i = 0; i < options.length; ++i) {
            const segment = segments.itemAt(i)
            if (takesFocus && segment && segment.activeFocus && options[i].value !== selection) {
                focusSelected()
                return
            }
        }
    }

    implicitHeight: segmentHeight + 4
    height: implicitHeight

    Accessible.role: Accessible.PageTabList
    Accessible.name: accessibilityLabel

    Rectangle {
        objectName: "track"
        anchors.fill: parent
        radius: 8
        color: control.trackFill !== null && control.trackFill !== undefined ? control.trackFill
                                                                             : control.theme.fieldFill
    }

    Row {
        id: row
        x: 2
        y: 2
        spacing: 2

        Repeater {
            id: segments
            model: control.options

            delegate: Item {
                id: segment

                required property var modelData
                required property int index
                readonly property bool selected: modelData.value === control.selection
                readonly property bool showsSymbol: control.symbols !== null && control.symbols !== undefined
                                                    && index < control.symbols.length
                readonly property string toolTipText: control.symbols !== null && control.symbols !== undefined
                                                      ? modelData.title : ""

                objectName: "segment" + index
                width: (control.width - 4 - 2 * (control.options.length - 1)) / Math.max(1, control.options.length)
                height: control.segmentHeight

                // Only the selected segment takes the keyboard focus, so a screen reader's first
                // action on any other, the one it activates, is the press that chooses it.
                activeFocusOnTab: control.takesFocus && (selected || activeFocus)
                Accessible.role: Accessible.PageTab
                Accessible.name: control.spokenOwner !== "" ? control.spokenOwner + ": " + modelData.title
                                                            : modelData.title
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.focusable: activeFocusOnTab
                Accessible.onPressAction: control.choose(modelData.value)
                Keys.onLeftPressed: control.step(-1)
                Keys.onRightPressed: control.step(1)
                Keys.onSpacePressed: control.choose(modelData.value)
                Keys.onReturnPressed: control.choose(modelData.value)
                Keys.onEnterPressed: control.choose(modelData.value)

                Rectangle {
                    objectName: "selectedFill"
                    anchors.fill: parent
                    radius: 6
                    visible: segment.selected
                    color: control.theme.selectedFill
                }
                PlainLabel {
                    objectName: "title"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width)
                    visible: !segment.showsSymbol
                    text: segment.modelData.title
                    font: Theme.font(control.fontSize, segment.selected ? Font.Medium : Font.Normal)
                    color: segment.selected ? control.theme.textPrimary : control.theme.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
                SymbolImage {
                    objectName: "symbol"
                    anchors.centerIn: parent
                    visible: segment.showsSymbol
                    name: segment.showsSymbol ? control.symbols[segment.index] : ""
                    pointSize: control.fontSize
                    color: segment.selected ? control.theme.textPrimary : control.theme.textSecondary
                }
                MouseArea {
                    anchors.fill: parent
                    // Where the selected segment takes the focus, a click on it has nothing to do.
                    visible: !(control.takesFocus && segment.selected)
                    onClicked: control.choose(segment.modelData.value)
                }
                HoverHandler { id: hover }
                // Many such controls in one view (a list's rows) would make a tip for each segment.
                HoverTip {
                    shown: hover.hovered
                    text: segment.toolTipText
                }
                FocusRing {
                    theme: control.theme
                    spread: 1
                    radius: 7
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Torvik.Ui

// A segmented control drawn in the theme's colours: equal segments on a rounded track, the
// selected one on a raised fill. Choosing a segment sets `selection` at once and reports it.
Item {
    id: control

    // The segments from left to right: [{ value: …, title: "…" }, …].
    property var options: []
    property var selection
    property themeColors theme
    property real segmentHeight: 24
    property real fontSize: 12
    property string accessibilityLabel: ""
    // When given, segment i shows the symbol at index i instead of its title.
    property var symbols: null
    // The track's fill; the theme's field fill when not given.
    property var trackFill: null

    signal picked(var value)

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

                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                Accessible.selectable: true
                Accessible.selected: selected
                // A segment never takes the keyboard focus: so a screen reader's first action,
                // the one it activates, is the press that chooses it.
                Accessible.focusable: false
                Accessible.onPressAction: area.choose()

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
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    function choose() {
                        control.selection = segment.modelData.value
                        control.picked(segment.modelData.value)
                    }
                    onClicked: choose()
                }
                PlainToolTip {
                    visible: area.containsMouse && toolTipText !== ""
                    text: toolTipText
                }
            }
        }
    }
}

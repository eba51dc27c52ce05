import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The panel's search field: a magnifying glass, the text, and a clear button while there is any
// text. Every keystroke goes to the panel; the panel's query comes back into the field. The arrows
// select a result while the keyboard stays in the field: the selected result is the field's
// description, which a screen reader says as it changes.
Rectangle {
    id: field

    property var panel
    property themeColors theme
    property string placeholder
    property string query
    property int focusRequest: 0
    /// What a screen reader says of the selected result; empty with none.
    property string selectionSpoken
    readonly property alias input: input

    radius: 7
    color: theme.fieldFill
    border.width: 1
    border.color: theme.controlStroke

    function focusField() {
        input.forceActiveFocus()
    }

    onQueryChanged: if (input.text !== query) input.text = query
    onFocusRequestChanged: focusField()
    Component.onCompleted: {
        input.text = query
        focusField()
    }

    SymbolImage {
        id: glass
        objectName: "searchGlass"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "magnifyingglass"
        pointSize: 11
        color: field.theme.textTertiary
    }
    TextInput {
        id: input
        objectName: "searchInput"
        anchors.left: glass.right
        anchors.leftMargin: 7
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.rightMargin: clear.visible ? 7 : 10
        anchors.verticalCenter: parent.verticalCenter
        font: Theme.font(12.5)
        color: field.theme.textPrimary
        selectionColor: field.theme.selectedFill
        selectedTextColor: field.theme.textPrimary
        clip: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: field.placeholder
        Accessible.description: field.selectionSpoken
        onTextEdited: field.panel.perform("setQuery", text)
        // Copy with nothing selected in the field copies the selected server's report, as it
        // does anywhere else in the panel; with a selection the field copies its own text.
        Keys.onPressed: event => {
            if (event.matches(StandardKey.Copy) && input.selectedText === "" && field.panel
                    && field.panel.handleKey(event.key, event.modifiers, event.text, true, false))
                event.accepted = true
        }

        PlainLabel {
            objectName: "searchPlaceholder"
            anchors.fill: parent
            visible: input.text === ""
            text: field.placeholder
            font: input.font
            color: field.theme.textTertiary
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
    Item {
        id: clear
        objectName: "clearSearch"
        visible: field.query !== ""
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: clearSymbol.width
        height: clearSymbol.height
        Accessible.role: Accessible.Button
        Accessible.name: "Clear search"
        Accessible.onPressAction: field.panel.perform("setQuery", "")
        activeFocusOnTab: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true
                field.panel.perform("setQuery", "")
                // The button goes with the text; the typing goes on in the field.
                field.focusField()
            }
        }
        SymbolImage {
            id: clearSymbol
            name: "xmark.circle.fill"
            pointSize: 11
            color: field.theme.textTertiary
        }
        MouseArea {
            id: clearArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: field.panel.perform("setQuery", "")
        }
        PlainToolTip {
            visible: clearArea.containsMouse
            text: "Clear search"
        }
        FocusRing {
            theme: field.theme
        }
    }
    // The field's own ring: its frame, while the text has the keyboard.
    FocusRing {
        target: field
        visible: input.activeFocus
        theme: field.theme
    }
}

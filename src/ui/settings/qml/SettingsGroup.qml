import QtQuick
import Torvik.Ui

// One group of a settings form: its rows on a rounded raised fill, in the grouped style, with
// dividers between them drawn by the rows.
Rectangle {
    id: group

    property themeColors theme
    default property alias rows: column.data
    property real padding: 10

    implicitHeight: column.implicitHeight + 2 * padding
    radius: 8
    color: theme.elevated
    border.width: 1
    border.color: theme.divider

    Column {
        id: column
        x: group.padding
        y: group.padding
        width: group.width - 2 * group.padding
        spacing: 10
    }
}

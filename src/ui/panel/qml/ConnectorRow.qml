import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik.Ui

// One connector of the Claude account: its mark, name, host and either its state word or
// Claude Code's calls of it. No click; the tooltip says what Claude Code reports. A screen reader
// reads the row as one element, its help.
AccessibleElement {
    id: row

    property var fields: ({})
    property themeColors theme

    objectName: "connectorRow:" + (fields.name || "")
    height: 32
    Accessible.role: Accessible.StaticText
    Accessible.name: fields.help || ""

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 10
        HealthMark {
            objectName: "mark"
            healthState: row.fields.markState || "unknown"
            theme: row.theme
            word: row.fields.phrase || ""
            Accessible.ignored: true
        }
        PlainLabel {
            objectName: "name"
            text: row.fields.name || ""
            font: Theme.body
            color: row.theme.textPrimary
            maximumLineCount: 1
            Layout.maximumWidth: implicitWidth
            Accessible.ignored: true
        }
        PlainLabel {
            objectName: "host"
            visible: text !== ""
            text: row.fields.host || ""
            font: Theme.caption
            color: row.theme.textDim
            elide: Text.ElideMiddle
            maximumLineCount: 1
            Layout.preferredWidth: implicitWidth
            Layout.minimumWidth: 0
            Accessible.ignored: true
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 6
        }
        PlainLabel {
            objectName: "trailing"
            visible: text !== ""
            text: row.fields.trailing || ""
            font: Theme.font(11.5)
            color: row.fields.trailingBad ? row.theme.badText : row.theme.textSecondary
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
    PlainToolTip {
        visible: area.containsMouse
        text: fields.help || ""
    }
}

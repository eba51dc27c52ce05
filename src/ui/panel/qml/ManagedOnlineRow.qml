import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik.Ui

// One agent whose servers live on a web page: a cloud, its name, the server names the user
// listed, "Managed online" and an arrow. A click opens its page in the browser; so do Space and
// Return once Tab has reached it. A screen reader reads it as one element.
AccessibleElement {
    id: row

    property var fields: ({})
    property var panel
    property themeColors theme
    readonly property bool isHovered: area.containsMouse

    objectName: "managedRow:" + (fields.name || "")
    height: 32
    Accessible.role: Accessible.Button
    Accessible.name: fields.spoken || ""
    actionNames: ["Press"]
    onActionTriggered: row.panel.perform("openManagedOnline", row.fields.key)
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            row.panel.perform("openManagedOnline", row.fields.key)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: row.isHovered ? row.theme.rowHighlight : "transparent"
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 8
        spacing: 10
        Item {
            Layout.preferredWidth: 14
            Layout.fillHeight: true
            SymbolImage {
                anchors.centerIn: parent
                name: "cloud"
                pointSize: 11
                color: row.theme.textTertiary
            }
        }
        PlainLabel {
            objectName: "name"
            Accessible.ignored: true
            text: row.fields.name || ""
            font: Theme.body
            color: row.theme.textPrimary
            maximumLineCount: 1
            Layout.maximumWidth: implicitWidth
        }
        PlainLabel {
            objectName: "names"
            Accessible.ignored: true
            visible: text !== ""
            text: row.fields.names || ""
            font: Theme.caption
            color: row.theme.textDim
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.preferredWidth: implicitWidth
            Layout.minimumWidth: 0
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 6
        }
        PlainLabel {
            objectName: "managedWord"
            Accessible.ignored: true
            text: "Managed online"
            font: Theme.font(11.5)
            color: row.theme.textSecondary
        }
        SymbolImage {
            name: "arrow.up.right"
            pointSize: 9
            color: row.theme.textTertiary
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.panel.perform("openManagedOnline", row.fields.key)
    }
    PlainToolTip {
        visible: area.containsMouse && (fields.help || "") !== ""
        text: fields.help || ""
    }
    FocusRing {
        theme: row.theme
    }
}

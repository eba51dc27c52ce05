import QtQuick
import Torvik.Ui

// One server that needs the user: its mark, its name over the agents that declare it, and its
// status, which is never squeezed: the name gives way first. A screen reader reads the row as
// one text.
Item {
    id: rowView

    required property var row
    required property var colors

    objectName: "problemRow"
    height: 30
    Accessible.role: Accessible.StaticText
    Accessible.name: [row.name, row.agents, row.status].filter(part => part.length > 0).join(", ")

    WidgetMarkView {
        id: mark
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        broken: rowView.row.broken
        colors: rowView.colors
    }

    Column {
        anchors.left: mark.right
        anchors.leftMargin: 8
        anchors.right: statusLine.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter

        WidgetLine {
            objectName: "problemName"
            width: parent.width
            text: rowView.row.name
            pixels: 12
            weight: Font.Medium
            color: rowView.colors.primary
            Accessible.ignored: true
        }

        WidgetLine {
            objectName: "problemAgents"
            visible: rowView.row.agents.length > 0
            width: parent.width
            text: rowView.row.agents
            pixels: 10.5
            color: rowView.colors.secondary
            Accessible.ignored: true
        }
    }

    WidgetLine {
        id: statusLine
        objectName: "problemStatus"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        // Whole at its natural size; only a status longer than any the application writes is cut.
        width: Math.min(implicitWidth, rowView.width * 0.6)
        text: rowView.row.status
        pixels: 11
        color: rowView.colors.secondary
        Accessible.ignored: true
    }
}

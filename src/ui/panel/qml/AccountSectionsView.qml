import QtQuick
import Torvik.Ui

// Under the agents: the Claude account's connectors with their note, and the agents managed
// online. Each section opens with a header and its count.
Column {
    id: sections

    property var panel
    property themeColors theme
    readonly property var view: panel ? panel.view : ({})

    spacing: 0

    Column {
        objectName: "claudeSection"
        visible: !!sections.view.showsClaude
        width: parent.width
        Item {
            width: parent.width
            height: 14 + claudeHeader.implicitHeight + 4
            SectionHeader {
                id: claudeHeader
                objectName: "claudeHeader"
                x: 8
                y: 14
                width: parent.width - 16
                title: "Claude account"
                count: sections.panel && sections.panel.connectorRows.count > 0 ? sections.panel.connectorRows.count : -1
                theme: sections.theme
            }
        }
        Repeater {
            model: sections.panel ? sections.panel.connectorRows : null
            delegate: ConnectorRow {
                required property var model
                width: parent ? parent.width : 0
                fields: model
                theme: sections.theme
            }
        }
        PlainLabel {
            objectName: "connectorsNote"
            x: sections.panel && sections.panel.connectorRows.count > 0 ? 28 : 8
            width: parent.width - x - 8
            topPadding: 4
            text: sections.view.connectorsNote || ""
            font: Theme.caption
            color: sections.theme.textTertiary
            wrapMode: Text.Wrap
        }
    }
    Column {
        objectName: "managedSection"
        visible: !!sections.view.showsManaged
        width: parent.width
        Item {
            width: parent.width
            height: 14 + managedHeader.implicitHeight + 4
            SectionHeader {
                id: managedHeader
                objectName: "managedHeader"
                x: 8
                y: 14
                width: parent.width - 16
                title: "Managed online"
                count: sections.panel ? sections.panel.managedOnlineRows.count : -1
                theme: sections.theme
            }
        }
        Repeater {
            model: sections.panel ? sections.panel.managedOnlineRows : null
            delegate: ManagedOnlineRow {
                required property var model
                width: parent ? parent.width : 0
                fields: model
                panel: sections.panel
                theme: sections.theme
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The Agents tab: where the servers come from (one row per agent with its config files), and
// what the panel shows beyond this computer.
Flickable {
    id: pane

    property var settings
    property themeColors theme
    readonly property var agents: settings ? settings.agents : ({})

    objectName: "agentsPane"
    contentHeight: column.implicitHeight + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        x: 20
        y: 20
        width: pane.width - 40
        spacing: 8

        SettingsFormHeader {
            width: parent.width
            title: pane.agents.title || ""
            text: pane.agents.text || ""
            theme: pane.theme
        }
        SettingsGroup {
            width: parent.width
            theme: pane.theme
            SettingsText {
                objectName: "agentsEmpty"
                visible: (pane.agents.emptyText || "") !== ""
                width: parent.width
                text: pane.agents.emptyText || ""
                font: Theme.body
                color: pane.theme.textTertiary
                wrapMode: Text.Wrap
            }
            Repeater {
                model: pane.settings ? pane.settings.agentRows : null
                delegate: Row {
                    id: row
                    required property string agent
                    required property string displayName
                    required property string countText
                    required property string note
                    required property var paths
                    required property string pathUnknown
                    objectName: "agent:" + agent
                    width: parent ? parent.width : 0
                    spacing: 10
                    AgentBadgeView {
                        label: row.agent
                        theme: pane.theme
                        size: 24
                        namedBeside: true
                        // The name beside it says which agent it is.
                        Accessible.ignored: true
                    }
                    Column {
                        width: row.width - 34
                        spacing: 2
                        Row {
                            spacing: 8
                            SettingsText {
                                objectName: "agentName"
                                text: row.displayName
                                font: Theme.body
                                color: pane.theme.textPrimary
                            }
                            SettingsText {
                                anchors.baseline: parent.children[0].baseline
                                text: row.countText
                                font: Theme.caption
                                color: pane.theme.textTertiary
                            }
                        }
                        SettingsText {
                            visible: row.note !== ""
                            width: parent.width
                            text: row.note
                            font: Theme.caption
                            color: pane.theme.textTertiary
                            wrapMode: Text.Wrap
                        }
                        Repeater {
                            model: row.note === "" ? row.paths : []
                            ConfigPathRow {
                                required property string modelData
                                x: -5
                                width: Math.min(implicitWidth, row.width - 29)
                                path: modelData
                                owner: row.displayName
                                theme: pane.theme
                                openTitle: pane.agents.openTitle || ""
                                actions: pane.settings ? pane.settings.paths : null
                            }
                        }
                        SettingsText {
                            visible: row.note === "" && row.paths.length === 0
                            text: row.pathUnknown
                            font: Theme.mono
                            color: pane.theme.textTertiary
                        }
                    }
                }
            }
        }
        SettingsText {
            objectName: "agentsFooter"
            x: 10
            text: pane.agents.countText || ""
            font: Theme.caption
            color: pane.theme.textTertiary
        }

        Item { width: 1; height: 8 }
        SettingsFormHeader {
            width: parent.width
            title: pane.agents.onlineTitle || ""
            text: ""
            theme: pane.theme
        }
        SettingsGroup {
            width: parent.width
            theme: pane.theme
            Item {
                width: parent.width
                height: connectorsText.implicitHeight
                Column {
                    id: connectorsText
                    width: parent.width - 50
                    spacing: 2
                    PlainLabel {
                        text: pane.agents.connectorsTitle || ""
                        font: Theme.body
                        color: pane.theme.textPrimary
                    }
                    PlainLabel {
                        id: connectorsCaption
                        width: parent.width
                        text: pane.agents.connectorsCaption || ""
                        font: Theme.caption
                        color: pane.theme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
                SettingsSwitch {
                    objectName: "includeConnectors"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    theme: pane.theme
                    label: pane.agents.connectorsTitle || ""
                    description: connectorsCaption.text
                    checked: !!pane.agents.includeConnectors
                    onToggled: pane.settings.setIncludeConnectors(checked)
                }
            }
            Rectangle { width: parent.width; height: 1; color: pane.theme.divider }
            Item {
                width: parent.width
                height: managedText.implicitHeight
                Column {
                    id: managedText
                    width: parent.width - 50
                    spacing: 2
                    PlainLabel {
                        text: pane.agents.managedTitle || ""
                        font: Theme.body
                        color: pane.theme.textPrimary
                    }
                    PlainLabel {
                        id: managedCaption
                        width: parent.width
                        text: pane.agents.managedCaption || ""
                        font: Theme.caption
                        color: pane.theme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
                SettingsSwitch {
                    objectName: "showManagedOnline"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    theme: pane.theme
                    label: pane.agents.managedTitle || ""
                    description: managedCaption.text
                    checked: !!pane.agents.showManagedOnline
                    onToggled: pane.settings.setShowManagedOnline(checked)
                }
            }
            Repeater {
                // A count, not the list: the fields must not be made anew while the user types.
                model: pane.agents.showManagedOnline ? (pane.agents.managedCount || 0) : 0
                delegate: Item {
                    id: field
                    required property int index
                    readonly property var agent: pane.settings.managedAgent(index)
                    objectName: "managed:" + agent.id
                    width: parent ? parent.width : 0
                    height: 26
                    PlainLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: field.agent.name
                        font: Theme.body
                        color: pane.theme.textPrimary
                    }
                    TextField {
                        objectName: "managedNames"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 260
                        text: field.agent.text
                        placeholderText: pane.agents.namesPrompt || ""
                        font: Theme.font(12)
                        color: pane.theme.textPrimary
                        placeholderTextColor: pane.theme.textTertiary
                        Accessible.name: field.agent.name
                        onTextEdited: pane.settings.editManagedNames(field.agent.id, text)
                        background: Rectangle {
                            radius: 5
                            color: pane.theme.fieldFill
                            border.width: 1
                            border.color: pane.theme.controlStroke
                        }
                        FocusRing {
                            theme: pane.theme
                            radius: 7
                        }
                    }
                }
            }
        }
    }
}

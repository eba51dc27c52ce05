import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The Connect tab: the prompt that lets Claude Code connect every agent, the install note when
// torvik runs from a temporary copy, and the list of agents with their state and the text that
// connects each. torvik never edits an agent's config for this.
Flickable {
    id: pane

    property var settings
    property themeColors theme
    readonly property var connect: settings ? settings.connect : ({})

    objectName: "connectPane"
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
            title: pane.connect.title || ""
            text: pane.connect.text || ""
            theme: pane.theme
        }
        SettingsGroup {
            width: parent.width
            theme: pane.theme
            Row {
                width: parent.width
                spacing: 12
                topPadding: 6
                bottomPadding: 6
                AgentBadgeView {
                    label: "Code"
                    theme: pane.theme
                    size: 28
                    namedBeside: true
                    // A picture beside the words, which say what it stands for.
                    Accessible.ignored: true
                }
                Column {
                    width: parent.width - 40
                    spacing: 10
                    Column {
                        width: parent.width
                        spacing: 3
                        SettingsText {
                            text: pane.connect.claudeTitle || ""
                            font: Theme.font(13, Font.Medium)
                            color: pane.theme.textPrimary
                        }
                        SettingsText {
                            width: parent.width
                            text: pane.connect.claudeText || ""
                            font: Theme.caption
                            color: pane.theme.textSecondary
                            wrapMode: Text.Wrap
                        }
                    }
                    Item {
                        objectName: "claudeButton"
                        width: Math.max(132, claudeLabel.implicitWidth + 28)
                        height: 30
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: pane.connect.claudeCopied ? (pane.connect.copied || "") : (pane.connect.claudeButton || "")
                        Accessible.description: pane.connect.claudeHelp || ""
                        Accessible.onPressAction: pane.settings.copyClaudePrompt()
                        Keys.onSpacePressed: pane.settings.copyClaudePrompt()
                        Keys.onReturnPressed: pane.settings.copyClaudePrompt()
                        Keys.onEnterPressed: pane.settings.copyClaudePrompt()
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: claudeArea.containsMouse ? pane.theme.rowHighlight : pane.theme.fieldFill
                            border.width: 1
                            border.color: pane.theme.controlStroke
                        }
                        Row {
                            id: claudeLabel
                            anchors.centerIn: parent
                            spacing: 6
                            SymbolImage {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "doc.on.doc"
                                pointSize: 12
                                color: pane.theme.textPrimary
                            }
                            PlainLabel {
                                text: pane.connect.claudeButton || ""
                                font: Theme.font(13)
                                color: pane.theme.textPrimary
                            }
                        }
                        // The copy mark covers the whole button while it shows.
                        Rectangle {
                            objectName: "claudeCopied"
                            anchors.fill: parent
                            radius: height / 2
                            color: Theme.claudeOrange
                            opacity: pane.connect.claudeCopied ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: pane.connect.claudeCopied ? 150 : 450 } }
                            Row {
                                anchors.centerIn: parent
                                spacing: 6
                                SymbolImage {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "checkmark"
                                    pointSize: 12
                                    color: "white"
                                }
                                PlainLabel {
                                    text: pane.connect.copied || ""
                                    font: Theme.font(13, Font.Medium)
                                    color: "white"
                                }
                            }
                        }
                        MouseArea {
                            id: claudeArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: pane.settings.copyClaudePrompt()
                        }
                        PlainToolTip {
                            visible: claudeArea.containsMouse
                            text: pane.connect.claudeHelp || ""
                        }
                        FocusRing {
                            theme: pane.theme
                            radius: height / 2
                        }
                    }
                }
            }
        }

        Column {
            width: parent.width
            spacing: 8
            visible: !!pane.connect.temporary
            objectName: "temporarySection"
            Item { width: 1; height: 4 }
            SettingsFormHeader {
                width: parent.width
                title: pane.connect.temporaryTitle || ""
                text: ""
                theme: pane.theme
            }
            SettingsGroup {
                width: parent.width
                theme: pane.theme
                SettingsText {
                    width: parent.width
                    text: pane.connect.temporaryText || ""
                    font: Theme.body
                    color: pane.theme.badText
                    wrapMode: Text.Wrap
                }
            }
        }

        Item { width: 1; height: 4 }
        SettingsFormHeader {
            width: parent.width
            title: pane.connect.listTitle || ""
            text: ""
            theme: pane.theme
        }
        SettingsGroup {
            width: parent.width
            theme: pane.theme
            Item {
                width: parent.width
                height: 20
                SettingsText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: pane.connect.helperLabel || ""
                    font: Theme.body
                    color: pane.theme.textPrimary
                }
                ConfigPathRow {
                    objectName: "helperPath"
                    visible: !!pane.connect.helperThere
                    anchors.right: parent.right
                    anchors.rightMargin: -5
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - 80)
                    path: pane.connect.helperPath || ""
                    theme: pane.theme
                    font: Theme.monoFont(11.5)
                    actions: pane.settings ? pane.settings.paths : null
                }
                SettingsText {
                    objectName: "helperMissing"
                    visible: !pane.connect.helperThere
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: pane.connect.helperMissing || ""
                    font: Theme.caption
                    color: pane.theme.badText
                }
            }
            Item {
                width: parent.width
                height: 20
                SettingsText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: pane.connect.statusFileLabel || ""
                    font: Theme.body
                    color: pane.theme.textPrimary
                }
                ConfigPathRow {
                    objectName: "statusFilePath"
                    anchors.right: parent.right
                    anchors.rightMargin: -5
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - 100)
                    path: pane.connect.statusFilePath || ""
                    openTitle: pane.connect.openFile || ""
                    theme: pane.theme
                    font: Theme.monoFont(11.5)
                    actions: pane.settings ? pane.settings.paths : null
                }
                HoverHandler { id: statusHover }
                PlainToolTip {
                    visible: statusHover.hovered
                    text: pane.connect.statusFileHelp || ""
                }
            }
            SettingsText {
                objectName: "statusFileError"
                visible: (pane.connect.statusFileError || "") !== ""
                width: parent.width
                text: pane.connect.statusFileError || ""
                font: Theme.font(11.5)
                color: pane.theme.badText
                wrapMode: Text.Wrap
            }
            Rectangle { width: parent.width; height: 1; color: pane.theme.divider }
            Repeater {
                model: pane.settings ? pane.settings.connectRows : null
                delegate: Item {
                    id: row
                    required property string key
                    required property string name
                    required property string badge
                    required property bool hasStatus
                    required property string status
                    required property string statusWord
                    required property string statusHelp
                    required property bool dimmed
                    required property string copyHelp
                    required property string copyLabel
                    required property bool copied
                    objectName: "agent:" + key
                    width: parent ? parent.width : 0
                    height: 24
                    AgentBadgeView {
                        id: badgeView
                        anchors.verticalCenter: parent.verticalCenter
                        label: row.badge
                        theme: pane.theme
                        size: 22
                        namedBeside: true
                        opacity: row.dimmed ? 0.5 : 1
                        // The name beside it says which agent it is, in the words shown.
                        Accessible.ignored: true
                    }
                    SettingsText {
                        objectName: "agentName"
                        anchors.left: badgeView.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.name
                        font: Theme.body
                        color: row.dimmed ? pane.theme.textTertiary : pane.theme.textPrimary
                    }
                    Row {
                        anchors.right: copy.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 5
                        StatusSpinner {
                            objectName: "spinner"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !row.hasStatus
                            width: 12
                            height: 12
                            color: pane.theme.textSecondary
                        }
                        Rectangle {
                            visible: row.status === "connected"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 7
                            height: 7
                            radius: 3.5
                            color: pane.theme.statusHealthy
                        }
                        SettingsText {
                            objectName: "status"
                            visible: row.hasStatus
                            Accessible.description: row.statusHelp
                            text: row.statusWord
                            font: Theme.caption
                            color: row.status === "notInstalled" ? pane.theme.textTertiary : pane.theme.textSecondary
                            HoverHandler { id: statusWordHover }
                            PlainToolTip {
                                visible: statusWordHover.hovered && row.statusHelp !== ""
                                text: row.statusHelp
                            }
                        }
                    }
                    CopyButton {
                        id: copy
                        objectName: "copy"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        theme: pane.theme
                        copied: row.copied
                        help: row.copyHelp
                        label: row.copyLabel
                        onClicked: pane.settings.copyAgent(row.key)
                    }
                }
            }
            Repeater {
                model: pane.settings ? pane.settings.targetRows : null
                delegate: Item {
                    id: target
                    required property string key
                    required property string name
                    required property string badge
                    required property string word
                    required property string copyHelp
                    required property string copyLabel
                    required property bool copied
                    objectName: "target:" + key
                    width: parent ? parent.width : 0
                    height: 24
                    AgentBadgeView {
                        id: targetBadge
                        anchors.verticalCenter: parent.verticalCenter
                        label: target.badge
                        theme: pane.theme
                        size: 22
                        namedBeside: true
                        Accessible.ignored: true
                    }
                    Row {
                        anchors.left: targetBadge.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        SettingsText {
                            text: target.name
                            font: Theme.body
                            color: pane.theme.textPrimary
                        }
                        SettingsText {
                            anchors.baseline: parent.children[0].baseline
                            text: target.word
                            font: Theme.caption
                            color: pane.theme.textTertiary
                        }
                    }
                    CopyButton {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        theme: pane.theme
                        copied: target.copied
                        help: target.copyHelp
                        label: target.copyLabel
                        onClicked: pane.settings.copyTarget(target.key)
                    }
                }
            }
        }
        SettingsText {
            objectName: "connectFooter"
            x: 10
            width: parent.width - 20
            text: pane.connect.footer || ""
            font: Theme.caption
            color: pane.theme.textTertiary
            wrapMode: Text.Wrap
        }
    }
}

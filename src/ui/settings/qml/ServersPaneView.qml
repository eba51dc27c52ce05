import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The Servers tab: every server the engine knows, hidden ones too, each with the choice to pin,
// show or hide it in the panel, and the summary line under the list.
Flickable {
    id: pane

    property var settings
    property themeColors theme
    readonly property var servers: settings ? settings.servers : ({})

    objectName: "serversPane"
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
            title: pane.servers.title || ""
            text: pane.servers.text || ""
            theme: pane.theme
        }
        SettingsGroup {
            width: parent.width
            theme: pane.theme
            SettingsText {
                objectName: "serversEmpty"
                visible: (pane.servers.emptyText || "") !== ""
                width: parent.width
                text: pane.servers.emptyText || ""
                font: Theme.body
                color: pane.theme.textTertiary
                wrapMode: Text.Wrap
            }
            Repeater {
                model: pane.settings ? pane.settings.serverRows : null
                delegate: Item {
                    id: row
                    required property string name
                    required property string markState
                    required property string markWord
                    required property bool hidden
                    required property string toolCount
                    required property bool marked
                    required property string visibility
                    required property string controlLabel
                    objectName: "server:" + name
                    width: parent ? parent.width : 0
                    height: 24
                    HealthMark {
                        id: mark
                        anchors.verticalCenter: parent.verticalCenter
                        healthState: row.markState
                        word: row.markWord
                        theme: pane.theme
                    }
                    Row {
                        anchors.left: mark.right
                        anchors.leftMargin: 10
                        anchors.right: control.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        SettingsText {
                            objectName: "serverName"
                            width: Math.min(implicitWidth, parent.width - tools.width - check.width - 16)
                            text: row.name
                            font: Theme.body
                            color: row.hidden ? pane.theme.textTertiary : pane.theme.textPrimary
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                        SettingsText {
                            id: tools
                            objectName: "toolCount"
                            anchors.baseline: parent.children[0].baseline
                            visible: row.toolCount !== ""
                            width: visible ? implicitWidth : 0
                            text: row.toolCount
                            font: Theme.caption
                            color: pane.theme.textTertiary
                        }
                        SymbolImage {
                            id: check
                            objectName: "markedIntended"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.marked
                            width: visible ? side : 0
                            name: "checkmark.circle"
                            pointSize: 10
                            color: pane.theme.textTertiary
                            Accessible.ignored: false
                            Accessible.role: Accessible.Graphic
                            Accessible.name: pane.servers.markedLabel || ""
                            Accessible.description: pane.servers.markedHelp || ""
                            HoverHandler { id: checkHover }
                            HoverTip {
                                shown: checkHover.hovered
                                text: pane.servers.markedHelp || ""
                            }
                        }
                    }
                    NeutralSegments {
                        id: control
                        objectName: "visibility"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 96
                        enabled: !!pane.servers.hasEngine
                        options: pane.servers.options || []
                        symbols: (pane.servers.options || []).map(option => option.symbol)
                        selection: row.visibility
                        theme: pane.theme
                        segmentHeight: 20
                        fontSize: 11
                        trackFill: pane.theme.rowHighlight
                        accessibilityLabel: row.controlLabel
                        spokenOwner: row.name
                        takesFocus: true
                        onPicked: (value) => pane.settings.setVisibility(row.name, value)
                    }
                }
            }
        }
        SettingsText {
            objectName: "serversFooter"
            x: 10
            text: pane.servers.footer || ""
            font: Theme.caption
            color: pane.theme.textTertiary
        }
    }
}

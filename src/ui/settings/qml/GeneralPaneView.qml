import QtQuick
import QtQuick.Controls
import Torvik.Ui

// The General tab: appearance and usage counting; then the check interval, open at login and
// the panel's shortcut, with the one caption line under them.
Flickable {
    id: pane

    property var settings
    property themeColors theme
    readonly property var general: settings ? settings.general : ({})

    objectName: "generalPane"
    contentHeight: column.implicitHeight + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        x: 20
        y: 20
        width: pane.width - 40
        spacing: 16

        SettingsGroup {
            width: parent.width
            theme: pane.theme
            Item {
                width: parent.width
                height: 26
                PlainLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Appearance"
                    font: Theme.body
                    color: pane.theme.textPrimary
                }
                NeutralSegments {
                    objectName: "appearance"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 240
                    options: pane.general.themeOptions || []
                    selection: pane.general.theme
                    theme: pane.theme
                    segmentHeight: 24
                    fontSize: 12
                    accessibilityLabel: "Appearance"
                    trackFill: pane.theme.rowHighlight
                    takesFocus: true
                    onPicked: (value) => pane.settings.setTheme(value)
                }
            }
            Rectangle { width: parent.width; height: 1; color: pane.theme.divider }
            Item {
                width: parent.width
                height: usageText.implicitHeight
                Column {
                    id: usageText
                    width: parent.width - 50
                    spacing: 2
                    PlainLabel {
                        text: "Usage counts"
                        font: Theme.body
                        color: pane.theme.textPrimary
                    }
                    PlainLabel {
                        id: usageCaption
                        width: parent.width
                        text: "How many times each agent called each server, over the last 30 days. Counted from your agents' chat history on this computer, read only here."
                        font: Theme.caption
                        color: pane.theme.textTertiary
                        wrapMode: Text.Wrap
                    }
                }
                SettingsSwitch {
                    objectName: "usageCounts"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    theme: pane.theme
                    label: "Usage counts"
                    description: usageCaption.text
                    checked: !!pane.general.usageCounting
                    onToggled: pane.settings.setUsageCounting(checked)
                }
            }
        }

        Column {
            width: parent.width
            spacing: 6
            SettingsGroup {
                width: parent.width
                theme: pane.theme
                Item {
                    width: parent.width
                    height: 26
                    PlainLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Check servers"
                        font: Theme.body
                        color: pane.theme.textPrimary
                    }
                    Item {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 190 + 10 + 56
                        height: 24
                        // One element for assistive technology and the keyboard: its value is
                        // the interval itself, in minutes (0 for manual), its words the stop's
                        // label, and it moves a stop at a time as the arrow keys do; Home and End
                        // go to the first and the last stop.
                        AccessibleElement {
                            id: intervalControl
                            objectName: "intervalControl"
                            width: 190
                            height: 24
                            activeFocusOnTab: true
                            Keys.onPressed: event => {
                                const to = event.key === Qt.Key_Left ? slider.value - 0.5
                                         : event.key === Qt.Key_Right ? slider.value + 0.5
                                         : event.key === Qt.Key_Home ? slider.from
                                         : event.key === Qt.Key_End ? slider.to : NaN
                                if (isNaN(to))
                                    return
                                event.accepted = true
                                pane.settings.sliderMoved(to, false)
                            }
                            Accessible.role: Accessible.Slider
                            Accessible.name: "Check servers"
                            valueText: pane.general.intervalLabel || ""
                            actionNames: ["Increase", "Decrease"]
                            onActionTriggered: name => pane.settings.sliderMoved(
                                                   slider.value + (name === "Increase" ? 0.5 : -0.5), false)
                            currentValue: pane.general.intervalMinutes !== undefined ? pane.general.intervalMinutes : 15
                            minimumValue: 0
                            maximumValue: pane.general.intervalMostMinutes || 240
                            minimumStep: 1
                            onValueRequested: value => pane.settings.intervalMinutesRequested(value)
                            Slider {
                                id: slider
                                objectName: "interval"
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                width: 190
                                height: 24
                                padding: 8
                                from: 0
                                to: 6
                                stepSize: 0
                                snapMode: Slider.NoSnap
                                value: pane.general.sliderPosition !== undefined ? pane.general.sliderPosition : 2
                                // The element around it takes the focus and the keys, and speaks.
                                focusPolicy: Qt.NoFocus
                                Accessible.ignored: true
                                onMoved: pane.settings.sliderMoved(value, pressed)
                                onPressedChanged: pane.settings.sliderEditing(pressed)
                                // Where the knob's centre rests at a position, in the slider's own
                                // coordinates: each stop's tick mark stands there, under the knob.
                                function stopX(position) {
                                    return leftPadding + handle.width / 2
                                            + position / (to - from) * (availableWidth - handle.width)
                                }
                                background: Item {
                                    x: slider.leftPadding
                                    y: slider.topPadding + slider.availableHeight / 2 - 2
                                    width: slider.availableWidth
                                    height: 4
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 2
                                        color: pane.theme.fieldFill
                                        border.width: 1
                                        border.color: pane.theme.controlStroke
                                    }
                                    Repeater {
                                        model: 7
                                        Rectangle {
                                            required property int index
                                            objectName: "tick"
                                            x: slider.stopX(index) - slider.leftPadding - width / 2
                                            y: 8
                                            width: 2
                                            height: 4
                                            color: pane.theme.textTertiary
                                        }
                                    }
                                }
                                handle: Rectangle {
                                    objectName: "knob"
                                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                                    width: 16
                                    height: 16
                                    radius: 8
                                    color: "white"
                                    border.width: 1
                                    border.color: pane.theme.controlStroke
                                }
                            }
                            FocusRing {
                                theme: pane.theme
                                radius: 8
                            }
                        }
                        PlainLabel {
                            objectName: "intervalLabel"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: 56
                            horizontalAlignment: Text.AlignRight
                            text: pane.general.intervalLabel || ""
                            font: Theme.font(13)
                            color: pane.theme.textSecondary
                        }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: pane.theme.divider }
                Item {
                    width: parent.width
                    height: 24
                    PlainLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Open at Login"
                        font: Theme.body
                        color: pane.theme.textPrimary
                    }
                    SettingsSwitch {
                        objectName: "openAtLogin"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        theme: pane.theme
                        label: "Open at Login"
                        checked: !!pane.general.launchAtLogin
                        onToggled: pane.settings.setLaunchAtLogin(checked)
                    }
                }
                Rectangle { width: parent.width; height: 1; color: pane.theme.divider }
                Item {
                    id: shortcutRow
                    width: parent.width
                    height: 28
                    PlainLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Open with a shortcut"
                        font: Theme.body
                        color: pane.theme.textPrimary
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        ShortcutRecorderView {
                            anchors.verticalCenter: parent.verticalCenter
                            settings: pane.settings
                            theme: pane.theme
                        }
                        SettingsSwitch {
                            objectName: "shortcutSwitch"
                            anchors.verticalCenter: parent.verticalCenter
                            theme: pane.theme
                            label: "Open with a shortcut"
                            checked: !!pane.general.hotKeyOn
                            onToggled: pane.settings.setHotKeyOn(checked)
                        }
                    }
                    HoverHandler { id: shortcutHover }
                    PlainToolTip {
                        visible: shortcutHover.hovered
                        text: pane.general.rowHelp || ""
                    }
                }
            }
            SettingsText {
                objectName: "caption"
                x: 10
                width: parent.width - 20
                text: pane.general.caption || ""
                font: Theme.caption
                wrapMode: Text.Wrap
                color: pane.general.captionTone === "error" ? pane.theme.badText
                     : pane.general.captionTone === "warning" ? pane.theme.warnText
                     : pane.theme.textTertiary
            }
        }
    }
}

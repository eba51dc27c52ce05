import QtQuick
import Torvik.Ui

// The tab strip: the selected tab's title in a row of its own (the window manager's frame
// carries the window's title above it), then one 72-wide button per tab, on the chrome fill
// with a divider along its foot.
Rectangle {
    id: strip

    property var settings
    property themeColors theme
    readonly property string selected: settings ? settings.tab : "general"

    height: 88
    color: theme.chromeFill

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        PlainLabel {
            objectName: "tabTitle"
            width: strip.width
            height: 32
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: {
                const tabs = strip.settings ? strip.settings.tabs : []
                for (const tab of tabs)
                    if (tab.value === strip.selected)
                        return tab.title
                return ""
            }
            font: Theme.font(13, Font.DemiBold)
            color: strip.theme.textPrimary
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4
            Repeater {
                model: strip.settings ? strip.settings.tabs : []
                delegate: Item {
                    id: tabButton
                    required property var modelData
                    readonly property bool isSelected: modelData.value === strip.selected
                    objectName: "tab:" + modelData.value
                    width: 72
                    height: 18 + 3 + 14 + 10
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData.title
                    Accessible.selected: isSelected
                    // A tab never takes the keyboard focus: so a screen reader's first action, the
                    // one it activates, is the press that selects it.
                    Accessible.focusable: false
                    Accessible.onPressAction: strip.settings.tab = modelData.value
                    Rectangle {
                        anchors.fill: parent
                        radius: 7
                        color: tabButton.isSelected ? strip.theme.elevated : "transparent"
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 3
                        SymbolImage {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: tabButton.modelData.symbol
                            pointSize: 15
                            color: tabButton.isSelected ? strip.theme.textPrimary : strip.theme.textSecondary
                        }
                        PlainLabel {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: tabButton.modelData.title
                            font: Theme.caption
                            color: tabButton.isSelected ? strip.theme.textPrimary : strip.theme.textSecondary
                        }
                    }
                    MouseArea {
                        id: area
                        // The whole cell takes the click, beside the symbol and title too.
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: strip.settings.tab = tabButton.modelData.value
                    }
                    PlainToolTip {
                        visible: area.containsMouse
                        text: tabButton.modelData.title
                    }
                }
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: strip.theme.divider
    }
}

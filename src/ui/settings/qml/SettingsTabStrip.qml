import QtQuick
import Torvik.Ui

// The tab strip: the selected tab's title in a row of its own (the window manager's frame
// carries the window's title above it), then one 72-wide button per tab, on the chrome fill
// with a divider along its foot. For the keyboard the strip is one stop of the Tab order, the
// selected tab, and Left and Right (Home and End) select the tab beside it (the first or last).
Rectangle {
    id: strip

    property var settings
    property themeColors theme
    readonly property string selected: settings ? settings.tab : "general"

    height: 88
    color: theme.chromeFill

    /// Puts the keyboard focus on the selected tab (as the settings say, also before the tabs'
    /// own bindings have heard of a change).
    function focusSelected() {
        for (let i = 0; i < tabs.count; ++i) {
            const tab = tabs.itemAt(i)
            if (tab && settings && tab.modelData.value === settings.tab)
                tab.forceActiveFocus(Qt.TabFocusReason)
        }
    }
    /// Selects the tab at that place in the strip, kept within it, and focuses it.
    function selectAt(index) {
        const all = settings ? settings.tabs : []
        const place = Math.max(0, Math.min(all.length - 1, index))
        if (all.length === 0)
            return
        settings.tab = all[place].value
        focusSelected()
    }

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
                id: tabs
                model: strip.settings ? strip.settings.tabs : []
                delegate: Item {
                    id: tabButton
                    required property var modelData
                    required property int index
                    readonly property bool isSelected: modelData.value === strip.selected
                    objectName: "tab:" + modelData.value
                    width: 72
                    height: 18 + 3 + 14 + 10
                    // Only the selected tab is a stop of the Tab order: the arrows reach the others.
                    // The one with the focus stays one until the focus moves on to the selected.
                    activeFocusOnTab: isSelected || activeFocus
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData.title
                    Accessible.selected: isSelected
                    Accessible.focusable: activeFocusOnTab
                    Accessible.onPressAction: strip.settings.tab = modelData.value
                    Keys.onLeftPressed: strip.selectAt(index - 1)
                    Keys.onRightPressed: strip.selectAt(index + 1)
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                            strip.selectAt(event.key === Qt.Key_Home ? 0 : tabs.count - 1)
                            event.accepted = true
                        }
                    }
                    Keys.onSpacePressed: strip.selectAt(index)
                    Keys.onReturnPressed: strip.selectAt(index)
                    Keys.onEnterPressed: strip.selectAt(index)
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
                        // The whole cell takes the click, beside the symbol and title too; the
                        // selected tab has nothing left to do on a click.
                        anchors.fill: parent
                        visible: !tabButton.isSelected
                        onClicked: strip.settings.tab = tabButton.modelData.value
                    }
                    FocusRing {
                        theme: strip.theme
                        radius: 8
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

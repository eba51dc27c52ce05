import QtQuick
import Torvik.Ui

// The agents widget: each agent's servers as a small ring with its logo; a two-column grid
// under the headline in the small size, one row with counts, a header and a footer in the
// medium size.
Item {
    id: view

    required property var content
    required property var colors
    required property string family

    Item {
        id: small
        visible: view.family === "small"
        anchors.fill: parent
        anchors.margins: 2

        WidgetLine {
            id: smallHeadline
            objectName: "headline"
            width: parent.width
            text: view.content.headline
            pixels: 13
            weight: Font.DemiBold
            color: view.colors.primary
        }

        Grid {
            objectName: "agentGrid"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: smallHeadline.height / 2
            columns: 2
            columnSpacing: 20
            rowSpacing: 9
            Repeater {
                model: view.family === "small" ? view.content.agents : []
                delegate: AgentRingView {
                    required property var modelData
                    agent: modelData
                    colors: view.colors
                    size: 42
                }
            }
        }
    }

    Item {
        id: medium
        visible: view.family === "medium"
        anchors.fill: parent
        anchors.margins: 2

        WidgetLine {
            id: mediumHeadline
            objectName: "headline"
            anchors.left: parent.left
            anchors.right: agentCount.left
            anchors.rightMargin: 6
            text: view.content.headline
            pixels: 13
            weight: Font.DemiBold
            color: view.colors.primary
        }

        WidgetLine {
            id: agentCount
            objectName: "agentCount"
            anchors.right: parent.right
            anchors.baseline: mediumHeadline.baseline
            text: view.content.agentCountText
            pixels: 10.5
            color: view.colors.secondary
        }

        Row {
            id: agentRow
            objectName: "agentRow"
            anchors.top: mediumHeadline.bottom
            anchors.topMargin: 11
            width: parent.width
            readonly property real column: width / (view.content.agents.length + view.content.fillers)
            Repeater {
                model: view.family === "medium" ? view.content.agents : []
                delegate: Column {
                    required property var modelData
                    objectName: "agentColumn"
                    width: agentRow.column
                    spacing: 5
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.label

                    // The column says what the ring shows: it is not read a second time.
                    AgentRingView {
                        anchors.horizontalCenter: parent.horizontalCenter
                        agent: modelData
                        colors: view.colors
                        size: 44
                        Accessible.ignored: true
                    }

                    WidgetLine {
                        objectName: "agentCountWords"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData.countWords
                        pixels: 10
                        shrinkTo: 0.8
                        color: view.colors.secondary
                        Accessible.ignored: true
                    }
                }
            }
        }

        WidgetLine {
            objectName: "footer"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: view.content.moreText.length > 0 ? view.content.moreText + " " + view.content.checkedAt
                                                   : view.content.checkedAt
            pixels: 10.5
            color: view.colors.secondary
        }
    }
}

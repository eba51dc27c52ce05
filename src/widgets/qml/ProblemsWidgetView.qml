import QtQuick
import Torvik.Ui

// The problems widget: the overall ring with its words on the left; on the right the first
// servers that need the user, worst first, or a calm message; and a footer.
Item {
    id: view

    required property var content
    required property var colors

    Row {
        anchors.fill: parent
        anchors.margins: 2
        spacing: 12

        Column {
            objectName: "ringColumn"
            width: 78
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            StatusRingView {
                objectName: "statusRing"
                anchors.horizontalCenter: parent.horizontalCenter
                ring: view.content.ring
                colors: view.colors
                size: 64
            }

            WidgetLine {
                objectName: "headline"
                width: parent.width
                topPadding: 7
                horizontalAlignment: Text.AlignHCenter
                text: view.content.headline
                pixels: 11.5
                weight: Font.Medium
                color: view.colors.primary
            }

            WidgetLine {
                objectName: "underRing"
                width: parent.width
                topPadding: 1
                horizontalAlignment: Text.AlignHCenter
                text: view.content.underRing
                pixels: 10.5
                color: view.colors.secondary
            }
        }

        Rectangle {
            objectName: "divider"
            width: 1
            height: parent.height
            color: view.colors.primary
            opacity: 0.1
        }

        Item {
            id: rightColumn
            width: parent.width - 78 - 1 - 2 * 12
            height: parent.height

            Column {
                id: rowsColumn
                objectName: "problemRows"
                visible: view.content.rows.length > 0
                width: parent.width
                Repeater {
                    model: view.content.rows
                    delegate: ProblemRowView {
                        required property var modelData
                        width: rowsColumn.width
                        row: modelData
                        colors: view.colors
                    }
                }
            }

            Column {
                objectName: "calm"
                visible: view.content.rows.length === 0
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -footer.height / 2
                width: parent.width
                spacing: 2

                WidgetLine {
                    objectName: "calmTitle"
                    width: parent.width
                    text: view.content.calmTitle
                    pixels: 17
                    weight: Font.DemiBold
                    color: view.colors.primary
                }

                WidgetLine {
                    objectName: "calmLine"
                    width: parent.width
                    text: view.content.calmLine
                    pixels: 11
                    color: view.colors.secondary
                }
            }

            WidgetLine {
                id: footer
                objectName: "footer"
                anchors.bottom: parent.bottom
                width: parent.width
                text: view.content.moreText.length > 0 ? view.content.moreText + " " + view.content.checkedAt
                                                       : view.content.checkedAt
                pixels: 10
                color: view.colors.secondary
            }
        }
    }
}

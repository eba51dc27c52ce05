import QtQuick
import Torvik.Ui

// One declaration in the comparison: agent, transport and "differs" on the first line, then the
// target (in the warning colour when it differs) and the masked names of variables and headers.
Item {
    id: row

    property var fields: ({})
    property themeColors theme

    objectName: "compareRow:" + (fields.name || "")
    implicitHeight: column.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        radius: 8
        antialiasing: true
        color: row.theme.fieldFill
    }
    Column {
        id: column
        x: 10
        y: 10
        width: row.width - 20
        spacing: 6
        Item {
            width: parent.width
            height: 20
            AgentBadgeView {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
                label: row.fields.badgeLabel || ""
                theme: row.theme
                size: 20
                namedBeside: true
            }
            Row {
                x: 28
                anchors.verticalCenter: parent.verticalCenter
                width: (differs.visible ? differs.x - 4 : parent.width) - x
                spacing: 8
                SpokenLabel {
                    objectName: "compareName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - transport.implicitWidth - 8)
                    text: row.fields.name || ""
                    font: Theme.font(12.5)
                    color: row.theme.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                SpokenLabel {
                    id: transport
                    objectName: "compareTransport"
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.fields.transport || ""
                    font: Theme.font(10.5)
                    color: row.theme.textTertiary
                }
            }
            SpokenLabel {
                id: differs
                objectName: "compareDiffers"
                visible: !!row.fields.differs
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "differs"
                font: Theme.font(10.5, Font.DemiBold)
                color: row.theme.warnText
            }
        }
        SpokenLabel {
            objectName: "compareTarget"
            width: parent.width
            text: row.fields.target || ""
            font: Theme.monoFont(11)
            color: row.fields.differs ? row.theme.warnText : row.theme.textPrimary
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
        SpokenLabel {
            objectName: "compareNames"
            visible: text !== ""
            width: parent.width
            text: row.fields.names || ""
            font: Theme.monoFont(10.5)
            color: row.theme.textTertiary
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
    }
}

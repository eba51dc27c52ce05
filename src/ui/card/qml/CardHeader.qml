import QtQuick
import Torvik.Ui

// The top of the card: the health mark, the server's name (cut in the middle), the state word on
// a capsule that never shrinks, and the grey line under the name. A right click anywhere on it
// opens the server's menu, the same as on its row in the panel.
Item {
    id: header

    property var fields: ({})
    property var card
    property themeColors theme

    implicitHeight: column.implicitHeight

    // The card's title; a screen reader's press opens the menu a right click opens.
    Accessible.role: Accessible.Heading
    Accessible.name: fields.name || ""
    // No heading while no server is shown (the card's window, hidden, keeps its views).
    Accessible.ignored: Accessible.name === ""
    Accessible.onPressAction: header.openMenu(true)

    CardTones {
        id: tones
        theme: header.theme
    }
    Column {
        id: column
        width: header.width
        spacing: 6

        Item {
            id: titleRow
            width: parent.width
            height: Math.max(name.implicitHeight, capsule.height)

            HealthMark {
                objectName: "headerMark"
                anchors.verticalCenter: parent.verticalCenter
                healthState: header.fields.markState || "unknown"
                theme: header.theme
                checking: !!header.fields.checking
                word: header.fields.word || ""
            }
            PlainLabel {
                id: name
                objectName: "headerName"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, capsule.x - 10 - x)
                text: header.fields.name || ""
                font: Theme.font(15, Font.DemiBold)
                color: header.theme.textPrimary
                elide: Text.ElideMiddle
                maximumLineCount: 1
                // A name cut short is read whole in its tip.
                HoverHandler { id: nameHover }
                PlainToolTip {
                    objectName: "nameTip"
                    visible: nameHover.hovered && name.truncated
                    text: name.text
                }
            }
            Rectangle {
                id: capsule
                objectName: "stateCapsule"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: word.implicitWidth + 18
                height: word.implicitHeight + 6
                radius: height / 2
                antialiasing: true
                color: tones.faint(tones.statusColor(header.fields.wordTone), 0.12)
                PlainLabel {
                    id: word
                    objectName: "stateWord"
                    anchors.centerIn: parent
                    text: header.fields.word || ""
                    font: Theme.font(11, Font.DemiBold)
                    color: tones.textColor(header.fields.wordTone)
                    maximumLineCount: 1
                }
            }
        }
        SpokenLabel {
            objectName: "subLine"
            x: 20
            width: parent.width - 20
            text: header.fields.subLine || ""
            font: Theme.font(11.5)
            color: header.theme.textSecondary
            wrapMode: Text.Wrap
        }
    }
    MouseArea {
        objectName: "headerMenuArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: header.openMenu()
    }
    // Made when first asked for, then kept: it follows the server shown.
    property var menu: null
    /// Opens the menu at the pointer; under the name, its first item taking the keyboard, when
    /// `byKeys` (a screen reader's press).
    function openMenu(byKeys) {
        if (!menu)
            menu = menuComponent.createObject(header)
        if (byKeys)
            menu.openByKeys(titleRow, name.x, titleRow.height)
        else
            menu.popup()
    }
    Component {
        id: menuComponent
        ServerContextMenu {
            objectName: "headerMenu"
            items: header.card ? header.card.menu : []
            serverName: header.fields.name || ""
            panel: header.card
            theme: header.theme
        }
    }
}

import QtQuick
import Torvik.Ui

// The header of a settings section: a semibold title over a caption that wraps, letter case as
// written. A screen reader reads the title as a heading and the caption as a text.
Column {
    id: header

    property string title
    property string text
    property themeColors theme

    spacing: 3
    bottomPadding: 2
    PlainLabel {
        objectName: "headerTitle"
        width: header.width
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: header.title
        font: Theme.font(13, Font.DemiBold)
        color: header.theme.textPrimary
        wrapMode: Text.Wrap
    }
    SettingsText {
        objectName: "headerText"
        width: header.width
        visible: header.text !== ""
        text: header.text
        font: Theme.caption
        color: header.theme.textSecondary
        wrapMode: Text.Wrap
    }
}

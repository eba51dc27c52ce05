import QtQuick
import Torvik.Ui

// A plain text that a screen reader reads as it stands (Qt's texts are not read by themselves).
// An empty text has nothing to read and is left out.
PlainLabel {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: text === ""
}

import QtQuick
import Torvik.Ui

// A plain text that a screen reader reads as it stands (Qt's texts are not read by themselves).
PlainLabel {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}

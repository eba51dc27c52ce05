import QtQuick

// The launcher's icon, read from the one file that is installed, drawn at the size shown (and the
// screen's scale), never scaled. It only decorates: a screen reader passes over it.
Image {
    /// The width and height it is drawn at.
    property int side: 64

    objectName: "appIcon"
    width: side
    height: side
    sourceSize: Qt.size(side, side)
    // Beside this file: a plain relative path would be read beside the file that uses it.
    source: Qt.resolvedUrl("app-icon.svg")
    smooth: true
    Accessible.ignored: true
}

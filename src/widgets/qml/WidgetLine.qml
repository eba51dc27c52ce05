import QtQuick
import Torvik.Ui

// One line of a widget, drawn plain (a snapshot's names are never markup), at a size in
// logical pixels, shrinking to `shrinkTo` of it before it is cut short. A screen reader reads it.
SpokenLabel {
    id: line

    property real pixels: 11
    property int weight: Font.Normal
    property real shrinkTo: 1

    maximumLineCount: 1
    elide: Text.ElideRight
    font: Theme.font(pixels, weight)
    fontSizeMode: shrinkTo < 1 ? Text.HorizontalFit : Text.FixedSize
    minimumPixelSize: Math.max(1, Math.floor(pixels * shrinkTo))
    minimumPointSize: Math.max(1, pixels * shrinkTo * 0.75)
}

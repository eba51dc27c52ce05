import QtQuick
import Torvik.Ui

// A text of the settings window that a screen reader reads as it shows: a line of its own (a
// header, a caption, a count, a state), not the title of a control beside it, which the control
// says itself. An empty one is left out.
SpokenLabel {
}

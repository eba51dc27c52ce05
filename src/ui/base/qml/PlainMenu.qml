import QtQuick
import QtQuick.Controls

// A menu whose items draw their titles as plain text, those it makes for its sub-menus too. Fill
// it with PlainMenuItems.
Menu {
    delegate: PlainMenuItem { }
}

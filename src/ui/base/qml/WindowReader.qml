import QtQuick

// Reports the window that hosts it: when first placed in one and after every move into another.
// Leaving a window reports nothing.
Item {
    id: reader

    signal windowFound(var window)

    readonly property var hostWindow: Window.window

    width: 0
    height: 0
    visible: false

    onHostWindowChanged: if (hostWindow) reader.windowFound(hostWindow)
    Component.onCompleted: if (hostWindow) reader.windowFound(hostWindow)
}

import QtQuick

// Tells of an agent's ask that comes while its window shows (a card open on the server it is about,
// the ask window): the box it adds is otherwise never heard, since the keyboard stays where it is.
// Asks that a window shows as it turns to something else (the card opened for another server) are
// no news. `arrived` is told, for each new ask, what it asks, while the keyboard is in torvik.
Item {
    id: news

    /// The window's ask rows (a KeyedListModel with `itemId` and `title`).
    property var model
    /// What the rows belong to (the card's server): rows that come with a new one are not news.
    property string scope
    signal arrived(string words)

    property var known: []
    property string knownScope: ""

    visible: false

    function ids() {
        const found = []
        for (let i = 0; model && i < model.count; ++i)
            found.push(model.get(i, "itemId"))
        return found
    }
    // Looked at once the change is done: the rows and their scope may come in either order. An ask
    // seen before in the scope is no news when its row comes back (the rows drawn again after a
    // preview).
    function look() {
        const now = ids()
        if (scope !== knownScope) {
            knownScope = scope
            known = now
            return
        }
        const active = Qt.application.state === Qt.ApplicationActive
        for (let i = 0; i < now.length; ++i) {
            if (known.indexOf(now[i]) < 0) {
                known = known.concat([now[i]])
                if (active)
                    arrived(model.get(i, "title") + ".")
            }
        }
    }
    Component.onCompleted: {
        knownScope = scope
        known = ids()
    }
    onScopeChanged: Qt.callLater(look)
    Connections {
        target: news.model
        function onRowsInserted() { Qt.callLater(news.look) }
        function onRowsRemoved() { Qt.callLater(news.look) }
        function onModelReset() { Qt.callLater(news.look) }
    }
}

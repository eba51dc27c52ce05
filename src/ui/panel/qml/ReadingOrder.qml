import QtQuick
import Torvik.Ui

// Keeps a list's rows in the order they show for a screen reader and for Tab, which both follow
// the order of the list's items. A list view adds the item of each row it makes after the items it
// has, and leaves that order as rows move: a row made later (a section a check brought to the top,
// a row scrolled into view from above) would be read after the rows below it, and a row that moved
// where it stood. Each row's item (which has the row's `index`) says when it is made and when its
// row moves (`follow`), and the items are then stacked in the order of their rows, before the
// list's footer.
Item {
    id: order

    property ListView list

    visible: false

    /// A row's item was made, or its row moved.
    function follow() {
        Qt.callLater(order.restack)
    }
    function restack() {
        if (!list)
            return
        // By the rows' own numbers: the list lays its items out again only as it draws.
        const children = list.contentItem.children
        const rows = []
        for (let i = 0; i < children.length; ++i) {
            if (typeof children[i].index === "number" && children[i].index >= 0)
                rows.push(children[i])
        }
        rows.sort((a, b) => a.index - b.index)
        let next = list.footerItem
        for (let i = rows.length - 1; i >= 0; --i) {
            if (next)
                FocusChain.placeBefore(rows[i], next)
            next = rows[i]
        }
    }
}

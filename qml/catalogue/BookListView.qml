import QtQuick
import QtQuick.Controls

// The vertical list of the online screens: entries 12 apart, bouncing at its
// ends, a small progress row at the end while more may follow (or a retry row
// after a later page failed). An online list pages through its model's
// canFetchMore/fetchMore: the list asks for more when it lays out its last row.
// The personal library's lists grow a window of their rows instead, on the
// distance to the end reported on every scroll.
ListView {
    id: list
    // The last row is shown: a turning ring, or the retry row while `pageFailed`. Bind it in one
    // expression with the failure (e.g. `hasMore || loading || failed`), so that the row keeps
    // its place while one state replaces the other.
    property bool showProgressRow: false
    // Space above and below the progress ring.
    property real progressMargin: 12
    // A later page failed: the last row says so and offers a retry.
    property bool pageFailed: false
    signal scrolled(real distanceToEnd)
    signal retryRequested()
    // On wide windows the cards keep this width, centred (CategoryCard and BookCard read it).
    property real readableWidth: 900

    clip: true
    spacing: 12
    boundsBehavior: Flickable.DragAndOvershootBounds
    // Room for the cards' shadows.
    bottomMargin: 12
    Accessible.role: Accessible.List

    // How far the list can still scroll down; a local list that grows a window of its rows on a
    // scroll that ends at the bottom reads it.
    readonly property real distanceToEnd: Math.max(0, contentHeight + bottomMargin - height - (contentY - originY))
    // Worked out afresh: the handler may run before the binding above has seen the new contentY.
    onContentYChanged: scrolled(Math.max(0, contentHeight + bottomMargin - height - (contentY - originY)))

    // A scroll bar at the end side, shown while the list moves and while the pointer is over it.
    HoverHandler { id: hover }
    ScrollBar.vertical: ScrollBar {
        objectName: "listScrollBar"
        policy: hover.hovered && list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }

    // The card (or a button in it) that takes the keyboard focus is scrolled into view.
    function keepInView(item) {
        if (!item || item === list || !list.contentItem)
            return
        let inside = item.parent
        while (inside && inside !== list.contentItem)
            inside = inside.parent
        if (!inside)
            return
        const top = item.mapToItem(list.contentItem, 0, 0).y
        const bottom = top + item.height
        const margin = list.spacing
        if (top - margin < list.contentY)
            list.contentY = Math.max(list.originY - list.topMargin, top - margin)
        else if (bottom + margin > list.contentY + list.height)
            list.contentY = bottom + margin - list.height
    }
    Connections {
        target: list.Window.window
        function onActiveFocusItemChanged() {
            const item = list.Window.window.activeFocusItem
            if (list.visible && item && item.activeFocus)
                list.keepInView(item)
        }
    }

    footer: PageStatusRow {
        view: list
        loading: list.showProgressRow
        failed: list.pageFailed
        gap: list.spacing
        margin: list.progressMargin
        onRetry: list.retryRequested()
    }
}

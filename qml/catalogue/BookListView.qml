import QtQuick
import QtQuick.Controls

// The vertical list of the online screens: entries 12 apart, bouncing at its
// ends, a small progress row at the end while more may follow (or a retry row
// after a later page failed), and the distance to the end reported on every
// scroll.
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

    clip: true
    spacing: 12
    boundsBehavior: Flickable.DragAndOvershootBounds
    // Room for the cards' shadows.
    bottomMargin: 12
    Accessible.role: Accessible.List

    readonly property real distanceToEnd: Math.max(0, contentHeight + bottomMargin - height - (contentY - originY))
    onContentYChanged: scrolled(distanceToEnd)

    footer: PageStatusRow {
        view: list
        loading: list.showProgressRow
        failed: list.pageFailed
        gap: list.spacing
        margin: list.progressMargin
        onRetry: list.retryRequested()
    }
}

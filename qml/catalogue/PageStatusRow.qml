import QtQuick
import QtQuick.Controls
import Qalmor

// The last row of a paged online list (its footer): a turning ring while more may follow or a
// page is on its way, or, after a later page failed, a line saying so with a Retry button.
// Both states have the same height, so the list never jumps (and never scrolls by itself into
// another automatic retry) when one replaces the other.
//
// The ring turns only while the row lies within the list's visible area and the window is shown:
// a footer waiting in the list's cache area below the view must not make an idle window redraw.
//
//   footer: PageStatusRow {
//       view: list
//       loading: provider.hasMore || provider.loading || provider.laterPageFailed // the row is shown
//       failed: provider.laterPageFailed                                          // which row
//       onRetry: provider.retry()
//   }
Item {
    id: row
    property Flickable view
    property bool loading: false  // the row is shown (include the failure, see above)
    property bool failed: false   // the row is the failure line
    property real gap: 12       // above the row: the list's spacing
    property real margin: 12    // above and below the ring or the failure line
    signal retry()

    readonly property bool shown: failed || loading
    // Whether any part of the row is inside the view's visible area.
    readonly property bool inView: view !== null && shown
                                   && y + height > view.contentY && y < view.contentY + view.height

    // The failure line's height, also while it is hidden (a hidden Row lays nothing out).
    readonly property real lineHeight: Math.max(ring.height, message.implicitHeight, retryButton.implicitHeight)

    width: view ? view.width : 0
    height: shown ? gap + margin * 2 + lineHeight : 0
    visible: shown

    ProgressRing {
        id: ring
        objectName: "progressRow"
        anchors.horizontalCenter: parent.horizontalCenter
        y: row.gap + row.margin + (row.lineHeight - height) / 2
        width: 22
        height: 22
        strokeWidth: 2
        indeterminate: true
        animating: row.inView
        visible: row.loading && !row.failed
        Accessible.role: Accessible.ProgressBar
    }

    Row {
        id: failureLine
        objectName: "pageFailedRow"
        visible: row.failed
        anchors.horizontalCenter: parent.horizontalCenter
        y: row.gap + row.margin
        spacing: 12

        Label {
            textFormat: Text.PlainText
            id: message
            objectName: "pageFailedMessage"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, row.width - retryButton.width - failureLine.spacing - 24)
            text: qsTrId("pageLoadFailed")
            wrapMode: Text.Wrap
            color: Theme.controlText
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Button {
            id: retryButton
            objectName: "pageRetryButton"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("tryAgain")
            flat: true
            onClicked: row.retry()
            FocusRing { shown: retryButton.visualFocus; radius: 6 }
        }
    }
}

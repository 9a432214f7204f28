import QtQuick
import QtQuick.Controls

// The vertical list of the online screens: entries 12 apart, bouncing at its
// ends, a small progress row at the end while more may follow, and the
// distance to the end reported on every scroll.
ListView {
    id: list
    property bool showProgressRow: false
    // Space above and below the progress ring.
    property real progressMargin: 12
    signal scrolled(real distanceToEnd)

    clip: true
    spacing: 12
    boundsBehavior: Flickable.DragAndOvershootBounds
    // Room for the cards' shadows.
    bottomMargin: 12
    Accessible.role: Accessible.List

    readonly property real distanceToEnd: Math.max(0, contentHeight + bottomMargin - height - (contentY - originY))
    onContentYChanged: scrolled(distanceToEnd)

    footer: Item {
        width: list.width
        height: list.showProgressRow ? list.spacing + list.progressMargin * 2 + 22 : 0
        visible: list.showProgressRow
        ProgressRing {
            objectName: "progressRow"
            anchors.horizontalCenter: parent.horizontalCenter
            y: list.spacing + list.progressMargin
            width: 22
            height: 22
            strokeWidth: 2
            indeterminate: true
            Accessible.role: Accessible.ProgressBar
        }
    }
}

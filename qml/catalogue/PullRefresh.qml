import QtQuick
import Qalmor

// Pull-to-refresh over the list area it is placed in: dragging `flickable`
// past its top by more than `threshold` and letting go emits refresh(). An
// accent-coloured ring follows the pull and keeps turning while `refreshing`.
Item {
    id: root
    property Flickable flickable
    property bool refreshing: false
    property real threshold: 64
    signal refresh()

    readonly property real pull: flickable ? Math.max(0, -flickable.verticalOvershoot) : 0
    readonly property bool armed: pull >= threshold

    // The list itself while the status view shows it, else the scroll area of
    // the status view's failure box (the loading view has none).
    function activeFlickable(statusView, list) {
        if (statusView.shownView === "child")
            return list
        for (let i = 0; i < statusView.children.length; ++i) {
            const layer = statusView.children[i]
            if (layer.shown && layer.item && layer.item.verticalOvershoot !== undefined)
                return layer.item
        }
        return null
    }

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.top: parent.top
    height: 56
    z: 10

    Connections {
        target: root.flickable
        function onDragEnded() {
            if (root.armed && !root.refreshing)
                root.refresh()
        }
    }

    Rectangle {
        id: bubble
        objectName: "pullIndicator"
        width: 36
        height: 36
        radius: 18
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.refreshing ? 8 : Math.min(root.pull, root.threshold) - height
        visible: root.refreshing || root.pull > 0
        color: "white"
        border.color: "#1F000000"
        ProgressRing {
            anchors.centerIn: parent
            width: 22
            height: 22
            strokeWidth: 2.5
            color: Theme.accent
            indeterminate: root.refreshing
            value: Math.min(1, root.pull / root.threshold)
        }
    }
}

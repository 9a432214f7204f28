import QtQuick

// Pull-to-refresh for a Flickable: dragging the content past its top by more
// than `threshold` and letting go emits refresh(). An accent-coloured ring
// follows the pull and keeps turning while `refreshing` is set.
Item {
    id: root
    property Flickable flickable
    property bool refreshing: false
    property real threshold: 64
    signal refresh()

    readonly property real pull: flickable ? Math.max(0, -flickable.verticalOvershoot) : 0
    readonly property bool armed: pull >= threshold

    anchors.left: flickable ? flickable.left : undefined
    anchors.right: flickable ? flickable.right : undefined
    anchors.top: flickable ? flickable.top : undefined
    height: 48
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
        width: 36; height: 36; radius: 18
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.refreshing ? 8 : Math.min(root.pull, root.threshold) - height
        visible: root.refreshing || root.pull > 0
        color: "white"
        border.color: "#1F000000"
        ProgressRing {
            anchors.centerIn: parent
            width: 22; height: 22
            strokeWidth: 2.5
            color: "#0A8510"
            indeterminate: root.refreshing
            value: Math.min(1, root.pull / root.threshold)
        }
    }
}

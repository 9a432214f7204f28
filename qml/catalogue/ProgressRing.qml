import QtQuick
import QtQuick.Shapes

// A small circular progress indicator: it shows `value` (0..1) as an arc,
// or turns without a value while `indeterminate` is set.
Item {
    id: root
    property real value: 0
    property bool indeterminate: true
    property color color: "#0A8510"
    property real strokeWidth: 2
    implicitWidth: 22
    implicitHeight: 22

    Shape {
        id: ring
        anchors.fill: parent
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: (root.width - root.strokeWidth) / 2
                radiusY: (root.height - root.strokeWidth) / 2
                startAngle: -90
                sweepAngle: root.indeterminate ? 270
                                               : 360 * Math.max(0, Math.min(1, root.value))
            }
        }
        RotationAnimator on rotation {
            running: root.indeterminate && root.visible
            from: 0; to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}

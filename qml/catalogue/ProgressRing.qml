import QtQuick
import QtQuick.Shapes
import QtQuick.Window
import Qalmor

// A small circular progress indicator: it shows `value` (0..1) as an arc,
// or turns without a value while `indeterminate` is set. It turns only while it can be seen
// (visible, `animating`, its window shown), so that an idle window redraws nothing.
Item {
    id: root
    property real value: 0
    property bool indeterminate: true
    property color color: Theme.accent
    property real strokeWidth: 2
    // The owner's word that the ring can be seen (e.g. it lies within its list's visible area).
    property bool animating: true
    // A hidden or minimised window shows nothing: no turning there either.
    readonly property bool windowShown: Window.window !== null && Window.visibility !== Window.Hidden
                                        && Window.visibility !== Window.Minimized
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
            running: root.indeterminate && root.visible && root.animating && root.windowShown
            from: 0; to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}

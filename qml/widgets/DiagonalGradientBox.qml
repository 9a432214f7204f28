import QtQuick
import QtQuick.Shapes

// A box filled with a gradient from its top-left to its bottom-right corner, with optional
// rounded corners and border (Rectangle's own gradients run only vertically or horizontally).
Item {
    id: box
    property color startColor: "white"
    property color endColor: "white"
    property real radius: 0
    property color borderColor: "transparent"
    property real borderWidth: 0

    readonly property real w: width
    readonly property real h: height
    readonly property real r: Math.max(0, Math.min(radius, w / 2, h / 2))
    readonly property real inset: borderWidth / 2

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: box.borderWidth > 0 ? box.borderColor : "transparent"
            strokeWidth: box.borderWidth > 0 ? box.borderWidth : -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: box.width; y2: box.height
                GradientStop { position: 0; color: box.startColor }
                GradientStop { position: 1; color: box.endColor }
            }
            startX: box.inset + box.r; startY: box.inset
            PathLine { x: box.w - box.inset - box.r; y: box.inset }
            PathArc { x: box.w - box.inset; y: box.inset + box.r; radiusX: box.r; radiusY: box.r }
            PathLine { x: box.w - box.inset; y: box.h - box.inset - box.r }
            PathArc { x: box.w - box.inset - box.r; y: box.h - box.inset; radiusX: box.r; radiusY: box.r }
            PathLine { x: box.inset + box.r; y: box.h - box.inset }
            PathArc { x: box.inset; y: box.h - box.inset - box.r; radiusX: box.r; radiusY: box.r }
            PathLine { x: box.inset; y: box.inset + box.r }
            PathArc { x: box.inset + box.r; y: box.inset; radiusX: box.r; radiusY: box.r }
        }
    }
}

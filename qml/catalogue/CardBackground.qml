import QtQuick
import QtQuick.Shapes

// The rounded, diagonally shaded surface of the catalogue's cards, with its
// soft shadow below.
Item {
    id: root
    property bool dark: false
    property real radius: 20
    property bool pressed: false

    readonly property color startColor: dark ? "#171A22" : "#FFFFFF"
    readonly property color endColor: dark ? "#10131A" : "#F9FAFF"
    readonly property color borderColor: dark ? "#2A2F3A" : "#E7E9F5"
    readonly property real shadowOpacity: dark ? 0.35 : 0.12

    // A blurred shadow offset 8 downwards: a few widening, fading layers.
    Repeater {
        model: 4
        Rectangle {
            required property int index
            x: -1 - index * 2
            y: 8 - 1 - index * 2
            width: root.width + 2 + index * 4
            height: root.height + 2 + index * 4
            radius: root.radius + index * 2
            color: "black"
            opacity: root.shadowOpacity / 4 * (1 - index * 0.2)
        }
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: root.borderColor
            strokeWidth: 1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: root.width; y2: root.height
                GradientStop { position: 0; color: root.startColor }
                GradientStop { position: 1; color: root.endColor }
            }
            readonly property real r: Math.min(root.radius, root.width / 2, root.height / 2)
            startX: r; startY: 0.5
            PathLine { x: root.width - parent.r; y: 0.5 }
            PathArc { x: root.width - 0.5; y: parent.r; radiusX: parent.r; radiusY: parent.r }
            PathLine { x: root.width - 0.5; y: root.height - parent.r }
            PathArc { x: root.width - parent.r; y: root.height - 0.5; radiusX: parent.r; radiusY: parent.r }
            PathLine { x: parent.r; y: root.height - 0.5 }
            PathArc { x: 0.5; y: root.height - parent.r; radiusX: parent.r; radiusY: parent.r }
            PathLine { x: 0.5; y: parent.r }
            PathArc { x: parent.r; y: 0.5; radiusX: parent.r; radiusY: parent.r }
        }
    }

    // Touch feedback, clipped to the card's rounded shape.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.dark ? "white" : "black"
        opacity: root.pressed ? 0.08 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
}

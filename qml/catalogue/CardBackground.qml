import QtQuick
import Qalmor

// The rounded, diagonally shaded surface of the catalogue's cards, with its
// soft shadow below and the touch feedback clipped to its shape.
Item {
    id: root
    property bool dark: Theme.dark
    property real radius: 20
    property bool pressed: false
    // Shown with the keyboard focus.
    property bool focused: false

    readonly property real shadowOpacity: dark ? 0.35 : 0.12

    // A shadow offset 8 downwards, blurred over 16 with a spread of 1: widening,
    // fading layers whose sum fades out from the card's edge.
    Repeater {
        model: 6
        Rectangle {
            required property int index
            readonly property real grow: 1 + index * 3
            x: -grow
            y: 8 - grow
            width: root.width + 2 * grow
            height: root.height + 2 * grow
            radius: root.radius + grow
            color: "black"
            opacity: root.shadowOpacity * 0.22 * (1 - index / 6)
        }
    }

    DiagonalGradientBox {
        anchors.fill: parent
        radius: root.radius
        startColor: Theme.surface
        endColor: Theme.surfaceEnd
        borderColor: Theme.cardBorder
        borderWidth: 1
    }

    // The keyboard focus shades the card at once: a fade would leave the card just left still
    // shaded beside the one reached, two cards that look chosen.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.strongText
        opacity: root.focused ? 0.08 : 0
    }
    // A press by pointer or touch fades in and out.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.strongText
        opacity: root.pressed && !root.focused ? 0.08 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
}

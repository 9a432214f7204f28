import QtQuick
import Qalmor

// The keyboard focus ring of the program's own controls: a 2-pixel accent line just outside the
// control's shape, shown while `shown` (bind it to the control's visualFocus, which the toolkit
// sets only for focus that came from the keyboard).
//
//   AbstractButton { id: b; FocusRing { shown: b.visualFocus; radius: 20 } }
Rectangle {
    id: ring
    objectName: "focusRing"
    property bool shown: false
    property real gap: 2

    anchors.fill: parent
    anchors.margins: -gap
    z: 100
    visible: shown
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    radius: 8
    antialiasing: true
}

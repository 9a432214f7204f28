import QtQuick
import QtQuick.Controls

// The tooltip of an app-bar button: beside the button, inside the bar, never over the screen
// below (where it would cover the menus and fields it names). It shows after the usual delay
// while the pointer rests on the button, and goes when the button is pressed.
//
//   ToolButton { id: b; BarToolTip { text: "Settings"; towardsStart: true } }
ToolTip {
    id: tip
    // Towards the start of the bar (for buttons at its end), or towards its end (for a button
    // at its start, such as Back).
    property bool towardsStart: true
    readonly property Item button: parent
    readonly property bool buttonMirrored: button ? button.LayoutMirroring.enabled : false
    readonly property bool toTheLeft: towardsStart !== buttonMirrored

    visible: button && button.hovered && !button.pressed && text !== ""
    delay: 600
    timeout: 5000
    x: toTheLeft ? -width - 6 : (button ? button.width + 6 : 0)
    y: button ? (button.height - height) / 2 : 0
}

import QtQuick
import QtQuick.Controls
import Qalmor

// The short message of the personal-library screens ("Book deleted", a missing file).
Popup {
    id: snack
    objectName: "librarySnackBar"
    property alias text: snackText.text
    function show(message) {
        text = message
        open()
        snackTimer.restart()
    }
    parent: Overlay.overlay
    // A long message wraps inside the window.
    width: parent ? Math.min(implicitWidth, parent.width - 48) : implicitWidth
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    padding: 14
    closePolicy: Popup.NoAutoClose
    background: Rectangle { radius: 10; color: Theme.dark ? "#E5E7EB" : "#1F2330" }
    contentItem: Label {
        textFormat: Text.PlainText
        id: snackText
        objectName: "librarySnackText"
        color: Theme.dark ? "#111827" : "white"
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    Timer { id: snackTimer; interval: 4000; onTriggered: snack.close() }
}

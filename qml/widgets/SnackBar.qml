import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The short message at the bottom of the window for four seconds ("Book deleted", "Page saved");
// show(message, true) puts a check mark before it. A long message wraps inside the window.
Popup {
    id: snack
    objectName: "snackBar"
    // The message's label, for tests and the screen reader.
    property string textObjectName: "snackText"
    property alias text: snackText.text
    property bool success: false
    function show(message, withCheck) {
        text = message
        success = withCheck === true
        open()
        snackTimer.restart()
    }
    parent: Overlay.overlay
    width: parent ? Math.min(implicitWidth, parent.width - 48) : implicitWidth
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    padding: 14
    closePolicy: Popup.NoAutoClose
    background: Rectangle { radius: 10; color: Theme.snackBackground }
    contentItem: RowLayout {
        spacing: 8
        AppIcon { visible: snack.success; name: "check"; color: Theme.accent; size: 20 }
        Label {
            id: snackText
            objectName: snack.textObjectName
            Layout.fillWidth: true
            textFormat: Text.PlainText
            color: Theme.snackText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
    Timer { id: snackTimer; interval: 4000; onTriggered: snack.close() }
}

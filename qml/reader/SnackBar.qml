import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// A short message at the bottom for four seconds; `success` puts a green check mark before it.
Rectangle {
    id: snack
    objectName: "snackBar"
    property string text
    property bool success: false

    function show(message, withCheck) {
        text = message
        success = withCheck
        visible = true
        hideTimer.restart()
    }

    visible: false
    radius: 4
    color: "#323232"
    implicitHeight: row.implicitHeight + 24
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        ReaderIcon { visible: snack.success; name: "check"; color: "#4CAF50"; size: 20 }
        Label {
            textFormat: Text.PlainText
            objectName: "snackText"
            Layout.fillWidth: true
            text: snack.text
            color: "white"
            wrapMode: Text.Wrap
        }
    }

    Timer { id: hideTimer; interval: 4000; onTriggered: snack.visible = false }
}

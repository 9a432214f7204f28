import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material

// Shown when the library cannot be opened at start-up; closing it ends the program.
ApplicationWindow {
    id: window
    objectName: "startupFailureWindow"
    property string message
    visible: true
    width: 520
    height: 220
    minimumWidth: 360
    minimumHeight: 180
    title: "مكتبة قلمور"
    Material.accent: "#0A8510"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16
        Label {
            Layout.fillWidth: true
            text: "Qalmor Library cannot start"
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Label {
            objectName: "startupFailureMessage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: window.message
            wrapMode: Text.Wrap
        }
        Button {
            Layout.alignment: Qt.AlignRight
            text: "Close"
            Accessible.name: text
            highlighted: true
            onClicked: window.close()
        }
    }
}

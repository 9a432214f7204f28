import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material

// Shown when the library cannot be opened at start-up; closing it ends the program. It says, in
// the user's language, what happened and what to do; the technical detail follows in smaller
// text that can be selected and copied. The texts come from the program (main), which knows the
// language before anything else of the interface exists.
ApplicationWindow {
    id: window
    objectName: "startupFailureWindow"
    property string heading: "Qalmor Library cannot start"
    property string message
    property string detail
    property string detailLabel: "Technical details"
    property string closeText: "Close"
    property bool rightToLeft: true
    visible: true
    width: 560
    height: Math.max(260, Math.min(640, content.implicitHeight + 40))
    minimumWidth: 400
    minimumHeight: 220
    title: "مكتبة قلمور"
    Material.accent: "#0A8510"
    font.family: "Wafeq"
    font.pixelSize: 14

    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Label {
            textFormat: Text.PlainText
            objectName: "startupFailureHeading"
            Layout.fillWidth: true
            text: window.heading
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: 18
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
        }
        Label {
            textFormat: Text.PlainText
            objectName: "startupFailureMessage"
            Layout.fillWidth: true
            text: window.message
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            lineHeight: 1.3
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: window.detail !== ""
            text: window.detailLabel
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: 12
            font.weight: Font.DemiBold
            opacity: 0.7
        }
        // The detail is the program's own line, in English: it reads left to right.
        TextEdit {
            objectName: "startupFailureDetail"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: window.detail !== ""
            text: window.detail
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            LayoutMirroring.enabled: false
            horizontalAlignment: TextEdit.AlignLeft
            font.pixelSize: 12
            font.family: "monospace"
            color: window.Material.foreground
            opacity: 0.7
        }
        Button {
            objectName: "startupFailureClose"
            Layout.alignment: Qt.AlignRight
            text: window.closeText
            Accessible.name: text
            highlighted: true
            focus: true
            onClicked: window.close()
        }
    }
}

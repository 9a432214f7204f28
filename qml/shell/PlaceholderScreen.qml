import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// Stands in for a screen that is not built yet: names it and shows its route arguments.
Page {
    id: placeholder
    property var routeArgs: ({})
    property string screenName
    property string routePath
    background: null

    header: routePath !== "" ? appBar : null
    FancyAppBar {
        id: appBar
        visible: placeholder.routePath !== ""
        title: placeholder.screenName
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 560)
        spacing: 8
        Label {
            textFormat: Text.PlainText
            objectName: "placeholderName"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: placeholder.screenName
            font.family: Theme.fontFamily
            font.pixelSize: Theme.titleSize
            font.weight: Font.Bold
            color: Theme.text
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            visible: placeholder.routePath !== ""
            text: placeholder.routePath
            font.family: "monospace"
            color: Theme.mutedText
        }
        Label {
            textFormat: Text.PlainText
            objectName: "placeholderArgs"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: JSON.stringify(placeholder.routeArgs, null, 1)
            font.family: "monospace"
            color: Theme.mutedText
        }
    }
}

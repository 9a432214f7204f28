import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The router's standard error screen for a path that matches no route.
Page {
    id: errorScreen
    objectName: "routeErrorScreen"
    property var routeArgs: ({})
    property string routePath
    property string errorText
    background: null

    header: FancyAppBar { title: "Page Not Found" }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 560)
        spacing: 12
        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "error"
            size: 42
            color: Theme.mutedText
        }
        Label {
            textFormat: Text.PlainText
            objectName: "routeErrorText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: errorScreen.errorText
            color: Theme.text
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: "Back"
            Accessible.name: text
            onClicked: Router.pop()
        }
    }
}

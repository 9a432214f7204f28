import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The shell's app bar: the current tab's name and two quick buttons (Search, Settings).
ToolBar {
    id: bar
    property string title
    signal searchRequested()
    signal settingsRequested()

    implicitHeight: 52
    background: DiagonalGradientBox {
        startColor: Theme.gradientStart
        endColor: Theme.gradientEnd
        Behavior on startColor { ColorAnimation { duration: 200 } }
        Behavior on endColor { ColorAnimation { duration: 200 } }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 4
        Label {
            textFormat: Text.PlainText
            objectName: "appBarTitle"
            Layout.fillWidth: true
            text: bar.title
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: Theme.appBarTitleSize
            color: Theme.appBarForeground
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        ToolButton {
            id: searchButton
            objectName: "appBarSearchButton"
            Accessible.name: qsTrId("search")
            contentItem: AppIcon { name: "search"; color: Theme.appBarForeground }
            onClicked: bar.searchRequested()
            BarToolTip { objectName: "appBarSearchToolTip"; text: qsTrId("search") }
            FocusRing { shown: searchButton.visualFocus; radius: height / 2 }
        }
        ToolButton {
            id: settingsButton
            objectName: "appBarSettingsButton"
            Accessible.name: qsTrId("settings")
            contentItem: AppIcon { name: "settings"; color: Theme.appBarForeground }
            onClicked: bar.settingsRequested()
            BarToolTip { objectName: "appBarSettingsToolTip"; text: qsTrId("settings") }
            FocusRing { shown: settingsButton.visualFocus; radius: height / 2 }
        }
    }
}

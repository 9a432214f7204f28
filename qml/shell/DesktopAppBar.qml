import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The shell's app bar: the current tab's name and quick buttons (Downloads, Search, Settings).
ToolBar {
    id: bar
    property string title
    signal searchRequested()
    signal settingsRequested()
    signal downloadsRequested()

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
            id: downloadsButton
            objectName: "appBarDownloadsButton"
            Accessible.name: qsTrId("downloadsPanelTitle")
            contentItem: AppIcon { name: "download"; color: Theme.appBarForeground }
            onClicked: bar.downloadsRequested()
            BarToolTip { text: qsTrId("downloadsPanelTitle") + " (Ctrl+J)" }
            FocusRing { shown: downloadsButton.visualFocus; radius: height / 2 }
            // How many downloads are listed, on the button's corner.
            Rectangle {
                visible: DownloadManager.listedCount > 0
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 4
                width: Math.max(16, badge.implicitWidth + 6)
                height: 16
                radius: 8
                color: Theme.accent
                Label {
                    id: badge
                    anchors.centerIn: parent
                    text: DownloadManager.listedCount
                    color: "white"
                    font.pixelSize: 10
                }
            }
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

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The Settings tab: a card with the theme row and the language row, and one with the downloads'.
Page {
    id: settingsPage
    objectName: "settingsScreen"
    property var routeArgs: ({})
    background: null
    // The page's accessible name (no header shows it).
    title: qsTrId("settings")

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 0

        SettingCard {
            Layout.fillWidth: true
            ColumnLayout {
                width: parent.width
                spacing: 0
                CustomTheme { Layout.fillWidth: true }
                Rectangle {
                    // A horizontal divider 20 logical pixels high.
                    Layout.fillWidth: true
                    Layout.preferredHeight: 20
                    color: "transparent"
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Theme.divider
                    }
                }
                LanguageTile { Layout.fillWidth: true }
            }
        }
        CataloguesSection {
            Layout.fillWidth: true
            Layout.topMargin: 16
        }
        Item { Layout.preferredHeight: 12 }
        SettingCard {
            Layout.fillWidth: true
            DownloadSettings { width: parent.width }
        }
        Item { Layout.fillHeight: true }
    }
}

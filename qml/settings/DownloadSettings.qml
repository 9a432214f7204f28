import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The download rows: how many books download at once, and whether the downloads left by the
// last run continue by themselves at the start.
ColumnLayout {
    spacing: 8
    RowLayout {
        Layout.fillWidth: true
        Label {
            id: limitLabel
            Layout.fillWidth: true
            text: qsTrId("maxDownloadsSetting")
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodyLargeSize
            color: Theme.text
            horizontalAlignment: Text.AlignLeft
        }
        SettingDropDown {
            objectName: "maxDownloadsDropDown"
            Accessible.name: limitLabel.text
            options: [1, 2, 3, 4, 5].map(n => ({ text: Number(n).toLocaleString(Qt.locale(LocaleProvider.locale), "f", 0), value: String(n) }))
            selectedValue: String(DownloadManager.maxConcurrent)
            onChosen: (value) => DownloadManager.maxConcurrent = Number(value)
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Label {
            id: resumeLabel
            Layout.fillWidth: true
            text: qsTrId("resumeDownloadsSetting")
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodyLargeSize
            color: Theme.text
            horizontalAlignment: Text.AlignLeft
        }
        Switch {
            objectName: "resumeDownloadsSwitch"
            Accessible.name: resumeLabel.text
            checked: DownloadManager.resumeAtStart
            onToggled: DownloadManager.resumeAtStart = checked
        }
    }
}

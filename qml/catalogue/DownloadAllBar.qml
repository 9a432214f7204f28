import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// "Download all" over an online book list: queues every book of the list that is not saved
// yet, then shows one overall progress for them with one cancel until they have all ended.
RowLayout {
    id: bar
    // Returns the download arguments (as DownloadManager.downloadAndSave takes them) of every
    // book of the list.
    property var collect: () => []
    property bool available: true
    property string group: ""
    readonly property var groupState: {
        DownloadManager.progress  // re-read on every change of the manager
        DownloadManager.states
        return bar.group.length > 0 ? DownloadManager.groupState(bar.group) : ({ active: false })
    }
    readonly property bool running: group.length > 0 && groupState.active === true
    spacing: 8
    visible: available || running

    Button {
        objectName: "downloadAllButton"
        visible: !bar.running
        enabled: bar.available
        flat: true
        text: qsTrId("downloadAll")
        icon.source: ""
        Accessible.name: text
        onClicked: bar.group = DownloadManager.downloadAll(bar.collect())
    }
    ProgressBar {
        objectName: "downloadAllProgress"
        visible: bar.running
        Layout.fillWidth: true
        from: 0
        to: 1
        value: bar.groupState.fraction || 0
        Accessible.name: progressText.text
    }
    Label {
        id: progressText
        objectName: "downloadAllText"
        visible: bar.running
        text: qsTrId("downloadAllProgress").arg(bar.groupState.saved || 0).arg(bar.groupState.total || 0)
        font.pixelSize: 12
        color: Theme.controlText
    }
    CardIconButton {
        objectName: "cancelAllButton"
        visible: bar.running
        iconName: "close"
        accessibleName: qsTrId("cancelAllDownloads")
        onClicked: {
            DownloadManager.cancelGroup(bar.group)
            bar.group = ""
        }
    }
}

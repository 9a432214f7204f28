import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// "Download all" over an online book list: queues every book of the list that is not saved
// yet, the pages not loaded yet included, then shows one overall progress for them with one
// cancel until they have all ended (DownloadAllJob).
RowLayout {
    id: bar
    // The online book list (a screen state's `books`, the search's `searchResults`).
    property alias list: job.list
    property bool available: true
    readonly property bool running: job.running
    spacing: 8
    visible: available || running

    DownloadAllJob { id: job }

    Button {
        id: downloadAllButton
        objectName: "downloadAllButton"
        visible: !bar.running
        enabled: bar.available
        flat: true
        text: qsTrId("downloadAll")
        icon.source: ""
        Accessible.name: text
        onClicked: job.start()
        // A flat button's own focus shade is too faint to find on the page.
        FocusRing { shown: downloadAllButton.visualFocus; radius: 6 }
    }
    ProgressBar {
        objectName: "downloadAllProgress"
        visible: bar.running
        Layout.fillWidth: true
        from: 0
        to: 1
        value: job.fraction
        Accessible.name: progressText.text
    }
    Label {
        id: progressText
        objectName: "downloadAllText"
        visible: bar.running
        text: qsTrId("downloadAllProgress").arg(job.saved).arg(job.total)
        font.pixelSize: 12
        color: Theme.controlText
    }
    CardIconButton {
        objectName: "cancelAllButton"
        visible: bar.running
        iconName: "close"
        accessibleName: qsTrId("cancelAllDownloads")
        onClicked: job.cancel()
    }
}

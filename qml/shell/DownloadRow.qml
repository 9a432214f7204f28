import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// One download of the downloads panel: its title, what it is doing, a bar while it has a
// length, and Pause / Continue / Retry / Cancel / Dismiss as its state allows.
Rectangle {
    id: row
    required property string url
    required property string title
    required property string downloadState
    required property real fraction
    required property real received
    required property real total
    required property real speed
    required property int retrySeconds
    required property string reasonKey
    property bool dark: Theme.dark
    property var megabytes: bytes => String(bytes)

    objectName: "downloadRow_" + downloadState
    implicitHeight: column.implicitHeight + 20
    radius: 12
    color: Theme.surfaceEnd
    border.color: downloadState === "failed" ? "#DC2626" : Theme.cardBorder

    readonly property string statusText: {
        switch (downloadState) {
        case "queued": return qsTrId("downloadQueued")
        case "retrying": return qsTrId("downloadRetrying").arg(retrySeconds)
        case "paused": return qsTrId("downloadPaused") + (total > 0 ? " • " + qsTrId("downloadSizeOf").arg(megabytes(received)).arg(megabytes(total)) : "")
        case "failed": return reasonKey.length > 0 ? qsTrId(reasonKey).arg("\u2068" + title + "\u2069") : qsTrId("downloadFailedState")
        default:
            return (total > 0 ? qsTrId("downloadSizeOf").arg(megabytes(received)).arg(megabytes(total)) : megabytes(received))
                   + (speed > 0 ? " • " + qsTrId("downloadSpeed").arg(megabytes(speed)) : "")
        }
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: title + ", " + statusText

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "downloadTitle"
                    Layout.fillWidth: true
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.bold: true
                    color: Theme.cardText
                }
                Label {
                    objectName: "downloadStatus"
                    Layout.fillWidth: true
                    text: row.statusText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    font.pixelSize: 12
                    color: row.downloadState === "failed" ? Theme.errorText
                                                  : Theme.cardSubtext
                }
            }
            CardIconButton {
                objectName: "panelPauseButton"
                visible: row.downloadState === "downloading" || row.downloadState === "queued" || row.downloadState === "retrying"
                iconName: "pause"
                dark: row.dark
                accessibleName: qsTrId("pauseDownload") + ": " + row.title
                onClicked: DownloadManager.pause(row.url)
            }
            CardIconButton {
                objectName: "panelResumeButton"
                visible: row.downloadState === "paused"
                iconName: "play"
                dark: row.dark
                accessibleName: qsTrId("resumeDownload") + ": " + row.title
                onClicked: DownloadManager.resume(row.url)
            }
            CardIconButton {
                objectName: "panelRetryButton"
                visible: row.downloadState === "failed"
                iconName: "refresh"
                dark: row.dark
                accessibleName: qsTrId("retryDownload") + ": " + row.title
                onClicked: DownloadManager.retry(row.url)
            }
            CardIconButton {
                objectName: row.downloadState === "failed" ? "panelDismissButton" : "panelCancelButton"
                iconName: "close"
                dark: row.dark
                accessibleName: (row.downloadState === "failed" ? qsTrId("dismissDownload") : qsTrId("cancel")) + ": " + row.title
                onClicked: row.downloadState === "failed" ? DownloadManager.dismiss(row.url) : DownloadManager.cancel(row.url)
            }
        }
        ProgressBar {
            Layout.fillWidth: true
            visible: row.downloadState !== "failed"
            from: 0
            to: 1
            value: Math.max(0, row.fraction)
            indeterminate: row.fraction < 0 && row.downloadState === "downloading"
            Accessible.name: row.fraction >= 0 ? Math.round(row.fraction * 100) + "%" : row.statusText
        }
    }
}

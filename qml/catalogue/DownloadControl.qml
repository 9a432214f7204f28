import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qalmor

// The trailing control of an online book card, by the download manager's
// state: a done mark for a saved book, a ring with the percentage and a
// cancel cross while the book's URL downloads, else a download button.
Item {
    id: root
    property string url
    // The search tab's ring shows the fraction; the book list's always turns.
    property bool showFraction: false
    // False for books without an id or an http(s) URL: nothing is downloaded.
    property bool downloadable: true
    property string bookTitle
    // The book's state, from the list's roles.
    property bool saved: false
    property bool downloading: false
    property real fraction: 0
    signal downloadRequested()

    readonly property bool dark: Theme.dark
    readonly property string percentText: Math.round(Math.max(0, Math.min(1, fraction)) * 100) + "%"

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight

    Loader {
        id: content
        anchors.centerIn: parent
        sourceComponent: root.saved ? savedMark : (root.downloading ? progressRow : downloadButton)
    }

    Component {
        id: savedMark
        AppIcon {
            objectName: "savedMark"
            name: "downloadDone"
            size: 24
            color: "#0A8510"
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTrId("savedPrefix") + " " + root.bookTitle
        }
    }

    Component {
        id: progressRow
        AbstractButton {
            objectName: "downloadProgress"
            Accessible.role: Accessible.Button
            Accessible.name: qsTrId("cancel") + " " + root.percentText
            focusPolicy: Qt.StrongFocus
            onClicked: DownloadManager.cancel(root.url)
            contentItem: RowLayout {
                spacing: 0
                Item { Layout.preferredWidth: 4 }
                ProgressRing {
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                    strokeWidth: 2
                    indeterminate: !root.showFraction || root.fraction === 0
                    value: root.fraction
                }
                Item { Layout.preferredWidth: 6 }
                Label {
                    objectName: "percentLabel"
                    text: root.percentText
                    font.pixelSize: 12
                    color: root.dark ? "white" : "#0F172A"
                }
                Item { Layout.preferredWidth: 6 }
                AppIcon {
                    name: "close"
                    size: 18
                    color: root.dark ? Qt.rgba(1, 1, 1, 0.8) : "#334155"
                }
            }
            background: null
        }
    }

    Component {
        id: downloadButton
        AbstractButton {
            objectName: "downloadButton"
            Accessible.role: Accessible.Button
            Accessible.name: qsTrId("downloadPdf") + ": " + root.bookTitle
            focusPolicy: Qt.StrongFocus
            enabled: root.downloadable
            opacity: enabled ? 1 : 0.4
            onClicked: root.downloadRequested()
            background: null
            contentItem: AppIcon {
                name: "download"
                size: 24
                color: root.dark ? "white" : "#0F172A"
            }
        }
    }
}

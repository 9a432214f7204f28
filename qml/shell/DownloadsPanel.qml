import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The downloads panel (the app bar's button, Control+J): every download that is queued,
// running, waiting to be retried, paused or failed, with its progress and speed and the
// buttons that fit its state. A failed one stays, with its reason, until dismissed.
Popup {
    id: panel
    objectName: "downloadsPanel"
    parent: Overlay.overlay
    width: Math.min(440, parent ? parent.width - 32 : 440)
    height: Math.min(Math.max(list.contentHeight, emptyLabel.implicitHeight + 24) + header.implicitHeight + 40,
                     parent ? parent.height * 0.75 : 480)
    // At the top of the window's end side, under the app bar.
    x: parent ? (LocaleProvider.rightToLeft ? 16 : parent.width - width - 16) : 0
    y: 60
    padding: 12
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    readonly property bool dark: Theme.dark

    function megabytes(bytes) {
        return qsTrId("downloadMegabytes").arg((bytes / 1048576).toLocaleString(Qt.locale(LocaleProvider.locale), "f", 1))
    }

    background: Rectangle {
        radius: 16
        color: Theme.surface
        border.color: Theme.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 8
        // The window's Control+J opens the panel; inside it the same keys close it.
        focus: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_J && (event.modifiers & Qt.ControlModifier)) {
                panel.close()
                event.accepted = true
            }
        }
        RowLayout {
            id: header
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: qsTrId("downloadsPanelTitle")
                font.bold: true
                font.pixelSize: 16
                color: Theme.cardText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            CardIconButton {
                objectName: "closeDownloadsPanel"
                iconName: "close"
                accessibleName: qsTrId("closeDownloadsPanel")
                onClicked: panel.close()
            }
        }
        Label {
            id: emptyLabel
            objectName: "downloadsEmpty"
            Layout.fillWidth: true
            visible: list.count === 0
            text: qsTrId("downloadsEmpty")
            horizontalAlignment: Text.AlignHCenter
            color: Theme.cardSubtext
            topPadding: 12
            bottomPadding: 12
        }
        ListView {
            id: list
            objectName: "downloadsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: count > 0
            clip: true
            spacing: 8
            model: DownloadListModel {}
            boundsBehavior: Flickable.StopAtBounds
            delegate: DownloadRow {
                width: ListView.view.width
                dark: panel.dark
                megabytes: panel.megabytes
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The black strip under the pages: "Page n / m", previous and next.
Rectangle {
    id: bar
    required property ReaderCore reader
    color: "black"
    implicitHeight: 44
    readonly property bool mirrored: LayoutMirroring.enabled

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8

        Label {
            textFormat: Text.PlainText
            objectName: "pageOfLabel"
            text: AppLocalizations.pageOf(bar.reader.navigation.currentPage + 1, bar.reader.navigation.pagesCount)
            color: "white"
        }
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "previousPageButton"
            enabled: bar.reader.navigation.canGoPrevious
            opacity: enabled ? 1 : 0.35
            Accessible.name: qsTrId("previousPage")
            focusPolicy: Qt.NoFocus
            // The arrows point the way the bar runs: mirrored under a right-to-left interface.
            contentItem: AppIcon { name: bar.mirrored ? "chevronRight" : "chevronLeft"; color: "white" }
            onClicked: bar.reader.navigation.previousPage()
        }
        ToolButton {
            objectName: "nextPageButton"
            enabled: bar.reader.navigation.canGoNext
            opacity: enabled ? 1 : 0.35
            Accessible.name: qsTrId("nextPage")
            focusPolicy: Qt.NoFocus
            contentItem: AppIcon { name: bar.mirrored ? "chevronLeft" : "chevronRight"; color: "white" }
            onClicked: bar.reader.navigation.nextPage()
        }
    }
}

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
            Accessible.name: "Previous page"
            focusPolicy: Qt.NoFocus
            contentItem: ReaderIcon { name: "chevronLeft"; color: "white" }
            onClicked: bar.reader.navigation.previousPage()
        }
        ToolButton {
            objectName: "nextPageButton"
            enabled: bar.reader.navigation.canGoNext
            opacity: enabled ? 1 : 0.35
            Accessible.name: "Next page"
            focusPolicy: Qt.NoFocus
            contentItem: ReaderIcon { name: "chevronRight"; color: "white" }
            onClicked: bar.reader.navigation.nextPage()
        }
    }
}

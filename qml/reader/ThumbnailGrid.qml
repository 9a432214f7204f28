import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Qalmor

// Small pictures of every page, drawn small by the reader's renderer as they come into view; the
// page shown is marked and a click goes there.
Rectangle {
    id: grid
    required property ReaderCore reader
    readonly property int thumbWidth: 120

    objectName: "thumbnailGrid"
    color: Theme.background
    Accessible.role: Accessible.Pane
    Accessible.name: qsTrId("thumbnails")

    signal pageChosen()

    onVisibleChanged: if (visible) view.positionViewAtIndex(reader.navigation.currentPage, GridView.Center)

    GridView {
        id: view
        objectName: "thumbnailView"
        anchors.fill: parent
        anchors.margins: 8
        clip: true
        cellWidth: grid.thumbWidth + 24
        cellHeight: grid.thumbWidth * 1.414 + 40
        model: grid.visible ? grid.reader.navigation.pagesCount : 0
        cacheBuffer: cellHeight * 2
        Accessible.role: Accessible.List
        Accessible.name: qsTrId("thumbnails")
        delegate: Item {
            id: cell
            required property int index
            readonly property bool shown: index === grid.reader.navigation.currentPage
            width: view.cellWidth
            height: view.cellHeight
            objectName: "thumbnail_" + index
            Accessible.role: Accessible.Button
            Accessible.name: AppLocalizations.pageOf(index + 1, grid.reader.navigation.pagesCount)

            Rectangle {
                id: frame
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4
                width: grid.thumbWidth + 8
                height: picture.height + 8
                color: "transparent"
                radius: 4
                border.width: cell.shown ? 3 : 1
                border.color: cell.shown ? Theme.accent : Theme.divider
                Image {
                    id: picture
                    x: 4
                    y: 4
                    width: grid.thumbWidth
                    height: width * (grid.reader.layoutRevision >= 0 ? grid.reader.pageAspect(cell.index) : 1.414)
                    asynchronous: true
                    cache: false
                    source: grid.reader.pageSource(cell.index, grid.thumbWidth, Math.min(Screen.devicePixelRatio, 2),
                                                   grid.reader.preferences.forceDark)
                }
            }
            Label {
                anchors { horizontalCenter: parent.horizontalCenter; top: frame.bottom; topMargin: 2 }
                text: cell.index + 1
                color: cell.shown ? Theme.accent : Theme.mutedText
                font.bold: cell.shown
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    grid.reader.navigation.showPage(cell.index)
                    grid.pageChosen()
                }
            }
        }
    }
}

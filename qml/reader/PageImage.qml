import QtQuick
import Qalmor

// One page's picture. The whole page comes from `source` into one of two images: the image shown
// stays, scaled to the page's new size, until the other has the new source ready (a zoom, dark
// pages), so no frame shows the page without a picture. While the page is zoomed past the width
// rendered whole, the tiles of its part in view are drawn over it at full sharpness.
Item {
    id: pageImage
    required property ReaderCore reader
    required property int pageIndex
    property string source
    property bool dark: false
    property real devicePixelRatio: 1
    // The view's size and the page's part in view, in this item's coordinates (for the tiles).
    property size viewSize
    property rect seen
    // Image.Ready once the current source is shown (Image.Loading meanwhile).
    readonly property int status: "" + first.source === source && source !== "" ? first.status
                                : "" + second.source === source && source !== "" ? second.status : Image.Null
    readonly property int tileSlots: reader.pageTileSlots(width, devicePixelRatio, viewSize)
    property int front: 0

    function load() {
        const shown = front === 0 ? first : second
        const other = front === 0 ? second : first
        if ("" + shown.source === source && source !== "")
            other.source = ""
        else
            other.source = source
    }
    function arrived(image) {
        if (image.status !== Image.Ready || "" + image.source !== source)
            return
        front = image === first ? 0 : 1
        ;(image === first ? second : first).source = ""
    }
    onSourceChanged: load()
    Component.onCompleted: load()

    Image {
        id: first
        anchors.fill: parent
        visible: pageImage.front === 0
        asynchronous: true
        cache: false // the renderer keeps its own cache of drawn pages
        smooth: true
        onStatusChanged: pageImage.arrived(first)
    }
    Image {
        id: second
        anchors.fill: parent
        visible: pageImage.front === 1
        asynchronous: true
        cache: false
        smooth: true
        onStatusChanged: pageImage.arrived(second)
    }

    Repeater {
        model: pageImage.tileSlots
        delegate: Image {
            required property int index
            readonly property var tile: pageImage.reader.pageTile(pageImage.pageIndex, pageImage.width,
                                                                  pageImage.devicePixelRatio, pageImage.dark,
                                                                  pageImage.viewSize, pageImage.seen, index)
            objectName: "pageTile"
            x: tile.x || 0
            y: tile.y || 0
            width: tile.width || 0
            height: tile.height || 0
            visible: tile.source !== ""
            source: tile.source
            asynchronous: true
            cache: false
        }
    }
}

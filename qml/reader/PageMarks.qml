import QtQuick
import Qalmor

// What lies over one page: the find marks (every hit of the page lightly, the hit shown
// strongly), the selection, and the links (a pointing hand; a click follows the link). A mouse
// drag selects text; touch still scrolls the pages. Positions come as parts of the page's size.
Item {
    id: marks
    required property ReaderCore reader
    required property int pageIndex

    Repeater {
        model: marks.reader.finder.open && marks.reader.finder.marksRevision >= 0
               ? marks.reader.finder.highlights(marks.pageIndex) : []
        delegate: Rectangle {
            required property var modelData
            objectName: modelData.current ? "currentFindMark" : "findMark"
            x: modelData.x * marks.width
            y: modelData.y * marks.height
            width: Math.max(2, modelData.width * marks.width)
            height: Math.max(2, modelData.height * marks.height)
            color: modelData.current ? "#99FF8C00" : "#55FFD600"
            border.width: modelData.current ? 2 : 0
            border.color: "#E65100"
            radius: 2
        }
    }

    Repeater {
        model: marks.reader.selection.revision >= 0 ? marks.reader.selection.marks(marks.pageIndex) : []
        delegate: Rectangle {
            required property var modelData
            objectName: "selectionMark"
            x: modelData.x * marks.width
            y: modelData.y * marks.height
            width: modelData.width * marks.width
            height: modelData.height * marks.height
            color: "#663D8BFD"
        }
    }

    Repeater {
        model: marks.reader.links.revision >= 0 ? marks.reader.links.linksOf(marks.pageIndex) : []
        delegate: MouseArea {
            required property var modelData
            required property int index
            x: modelData.x * marks.width
            y: modelData.y * marks.height
            width: modelData.width * marks.width
            height: modelData.height * marks.height
            cursorShape: Qt.PointingHandCursor
            hoverEnabled: true
            Accessible.role: Accessible.Link
            Accessible.name: modelData.web ? modelData.url : qsTrId("internalLink")
            onClicked: marks.reader.links.activate(marks.pageIndex, index)
        }
    }

    DragHandler {
        target: null
        enabled: marks.reader.selection.dragEnabled
        acceptedDevices: PointerDevice.Mouse
        acceptedButtons: Qt.LeftButton
        // Takes the drag from the page list (which would scroll), never from another handler
        // (the actions sheet's handle lies over the pages).
        grabPermissions: PointerHandler.CanTakeOverFromItems | PointerHandler.CanTakeOverFromHandlersOfDifferentType
                         | PointerHandler.ApprovesTakeOverByHandlersOfSameType
                         | PointerHandler.ApprovesTakeOverByHandlersOfDifferentType
        onActiveChanged: {
            if (active && marks.width > 0)
                marks.reader.selection.press(marks.pageIndex, centroid.pressPosition.x / marks.width,
                                             centroid.pressPosition.y / marks.height)
        }
        onCentroidChanged: {
            if (active && marks.width > 0)
                marks.reader.selection.drag(marks.pageIndex, centroid.position.x / marks.width,
                                            centroid.position.y / marks.height)
        }
    }
}

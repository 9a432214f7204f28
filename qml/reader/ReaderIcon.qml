import QtQuick
import QtQuick.Shapes

// The reader's line icons on a 24 x 24 grid: more, bookmark, openInNew, share, library,
// download, pageView, swapVert, swapHoriz, leftRight, moon, sun, chevronLeft, chevronRight,
// check, back, search, contents, grid, close, up, down, zoomView.
Item {
    id: icon
    property string name
    property color color: "black"
    property real size: 24
    property bool filled: false

    implicitWidth: size
    implicitHeight: size

    readonly property var paths: ({
        more: "M12 4.5 A1.2 1.2 0 1 1 12 6.9 A1.2 1.2 0 1 1 12 4.5 Z M12 10.8 A1.2 1.2 0 1 1 12 13.2 A1.2 1.2 0 1 1 12 10.8 Z M12 17.1 A1.2 1.2 0 1 1 12 19.5 A1.2 1.2 0 1 1 12 17.1 Z",
        bookmark: "M6 3 H18 V21 L12 16.5 L6 21 Z",
        openInNew: "M19 14 V20 H4 V5 H10 M14 4 H20 V10 M20 4 L11 13",
        share: "M18 3.5 A2.5 2.5 0 1 1 18 8.5 A2.5 2.5 0 1 1 18 3.5 Z M6 9.5 A2.5 2.5 0 1 1 6 14.5 A2.5 2.5 0 1 1 6 9.5 Z M18 15.5 A2.5 2.5 0 1 1 18 20.5 A2.5 2.5 0 1 1 18 15.5 Z M8.2 10.8 L15.8 7 M8.2 13.2 L15.8 17",
        library: "M4 6 V20 H18 M8 2 H20 V16 H8 Z M13 2 V9 L15 7.5 L17 9 V2",
        download: "M12 3 V15 M7 10 L12 15 L17 10 M4 19 H20",
        pageView: "M5 2 H15 L19 6 V22 H5 Z M15 2 V6 H19 M8 11 H16 M8 14 H16 M8 17 H13",
        swapVert: "M8 20 V4 M4 8 L8 4 L12 8 M16 4 V20 M12 16 L16 20 L20 16",
        swapHoriz: "M20 8 H4 M8 4 L4 8 L8 12 M4 16 H20 M16 12 L20 16 L16 20",
        leftRight: "M3 12 H21 M7 8 L3 12 L7 16 M17 8 L21 12 L17 16",
        moon: "M20 14.5 A8.5 8.5 0 1 1 9.5 4 A7 7 0 0 0 20 14.5 Z",
        sun: "M12 8 A4 4 0 1 1 12 16 A4 4 0 1 1 12 8 Z M12 2 V4.5 M12 19.5 V22 M2 12 H4.5 M19.5 12 H22 M4.9 4.9 L6.7 6.7 M17.3 17.3 L19.1 19.1 M4.9 19.1 L6.7 17.3 M17.3 6.7 L19.1 4.9",
        chevronLeft: "M15 5 L8 12 L15 19",
        chevronRight: "M9 5 L16 12 L9 19",
        check: "M5 12 L10 17 L19 7",
        back: "M20 12 H4 M10 6 L4 12 L10 18",
        search: "M10.5 4 A6.5 6.5 0 1 1 10.5 17 A6.5 6.5 0 1 1 10.5 4 Z M15.2 15.2 L20 20",
        contents: "M4 6 H6 M9 6 H20 M6 12 H8 M11 12 H20 M6 18 H8 M11 18 H20",
        grid: "M4 4 H10 V10 H4 Z M14 4 H20 V10 H14 Z M4 14 H10 V20 H4 Z M14 14 H20 V20 H14 Z",
        close: "M6 6 L18 18 M18 6 L6 18",
        up: "M5 15 L12 8 L19 15",
        down: "M5 9 L12 16 L19 9",
        zoomView: "M3 8 V3 H8 M16 3 H21 V8 M21 16 V21 H16 M8 21 H3 V16 M8 9 H16 V15 H8 Z"
    })

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: icon.size / 24
        // The back arrow points the other way in right-to-left layouts.
        transform: Scale {
            origin.x: 12
            xScale: icon.name === "back" && icon.LayoutMirroring.enabled ? -1 : 1
        }
        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.8
            fillColor: icon.filled ? icon.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.paths[icon.name] || "" }
        }
    }
}

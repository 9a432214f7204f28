import QtQuick
import QtQuick.Shapes

// Outlined line icons of the program, drawn on a 24 x 24 grid.
// name: library, book, search, settings, back, cloudOff, searchOff, folderOpen, error,
// books, chevronLeft, chevronForward (towards the reading direction's next), download, downloadDone, close, star, deleteOutline, refresh,
// and the reader's: more, bookmark, openInNew, share, pageView, swapVert, swapHoriz, leftRight, moon, sun,
// chevronRight (never mirrored), check, contents, grid, up, down, zoomView.
// `filled` fills the outline with the colour (a filled star).
Item {
    id: icon
    property string name
    property color color: "black"
    property real size: 24
    property bool filled: false
    // Arrows point the other way in right-to-left layouts.
    property bool mirrorInRtl: name === "back" || name === "chevronForward"
    readonly property bool mirrored: mirrorInRtl && icon.LayoutMirroring.enabled

    implicitWidth: size
    implicitHeight: size

    // The outline of an icon. A function, not an object property: an object literal would be
    // built again for every icon on screen.
    function pathOf(name) {
        switch (name) {
        case "library": return "M4 6 V20 H18 M8 2 H20 V16 H8 Z M13 2 V9 L15 7.5 L17 9 V2"
        case "book": return "M2 5 C5 4 9 4 12 6 C15 4 19 4 22 5 V19 C19 18 15 18 12 20 C9 18 5 18 2 19 Z M12 6 V20"
        case "search": return "M10 3 A7 7 0 1 1 10 17 A7 7 0 1 1 10 3 Z M15 15 L21 21"
        case "settings": return "M12 5.5 A6.5 6.5 0 1 1 12 18.5 A6.5 6.5 0 1 1 12 5.5 Z M12 9.5 A2.5 2.5 0 1 1 12 14.5 A2.5 2.5 0 1 1 12 9.5 Z M12 2 V5.5 M12 18.5 V22 M2 12 H5.5 M18.5 12 H22 M4.9 4.9 L7.4 7.4 M16.6 16.6 L19.1 19.1 M4.9 19.1 L7.4 16.6 M16.6 7.4 L19.1 4.9"
        case "back": return "M20 12 H4 M10 6 L4 12 L10 18"
        case "cloudOff": return "M7 18 H17 A4 4 0 0 0 17.5 10 A6 6 0 0 0 6 9 A4.5 4.5 0 0 0 7 18 Z M3 3 L21 21"
        case "searchOff": return "M10 3 A7 7 0 1 1 10 17 A7 7 0 1 1 10 3 Z M15 15 L21 21 M7 7 L13 13"
        case "folderOpen": return "M3 19 V5 H9 L11 7 H19 V10 M3 19 L6 10 H22 L19 19 Z"
        case "error": return "M12 2 A10 10 0 1 1 12 22 A10 10 0 1 1 12 2 Z M12 7 V13 M12 16 V17"
        case "books": return "M3 4 H7 V20 H3 Z M7 6 H11 V20 H7 Z M12.5 6.5 L16.4 5.5 L20.5 19.5 L16.6 20.5 Z"
        case "chevronLeft": return "M15 5 L8 12 L15 19"
        case "chevronForward": return "M9 5 L16 12 L9 19"
        case "download": return "M12 3 V15 M7 10 L12 15 L17 10 M4 19 H20"
        case "downloadDone": return "M5 12 L10 17 L19 7 M4 21 H20"
        case "close": return "M6 6 L18 18 M18 6 L6 18"
        case "pause": return "M8 5 V19 M16 5 V19"
        case "play": return "M7 4 L19 12 L7 20 Z"
        case "star": return "M12 2.8 L14.8 8.9 L21.5 9.6 L16.5 14.1 L17.9 20.7 L12 17.3 L6.1 20.7 L7.5 14.1 L2.5 9.6 L9.2 8.9 Z"
        case "deleteOutline": return "M4 6 H20 M9 6 V3.5 H15 V6 M6 6 L7 21 H17 L18 6 M10 10 V17 M14 10 V17"
        case "refresh": return "M20 12 A8 8 0 1 1 17.7 6.3 M20 3 V8 H15"
        case "more": return "M12 4.5 A1.2 1.2 0 1 1 12 6.9 A1.2 1.2 0 1 1 12 4.5 Z M12 10.8 A1.2 1.2 0 1 1 12 13.2 A1.2 1.2 0 1 1 12 10.8 Z M12 17.1 A1.2 1.2 0 1 1 12 19.5 A1.2 1.2 0 1 1 12 17.1 Z"
        case "bookmark": return "M6 3 H18 V21 L12 16.5 L6 21 Z"
        case "openInNew": return "M19 14 V20 H4 V5 H10 M14 4 H20 V10 M20 4 L11 13"
        case "share": return "M18 3.5 A2.5 2.5 0 1 1 18 8.5 A2.5 2.5 0 1 1 18 3.5 Z M6 9.5 A2.5 2.5 0 1 1 6 14.5 A2.5 2.5 0 1 1 6 9.5 Z M18 15.5 A2.5 2.5 0 1 1 18 20.5 A2.5 2.5 0 1 1 18 15.5 Z M8.2 10.8 L15.8 7 M8.2 13.2 L15.8 17"
        case "pageView": return "M5 2 H15 L19 6 V22 H5 Z M15 2 V6 H19 M8 11 H16 M8 14 H16 M8 17 H13"
        case "swapVert": return "M8 20 V4 M4 8 L8 4 L12 8 M16 4 V20 M12 16 L16 20 L20 16"
        case "swapHoriz": return "M20 8 H4 M8 4 L4 8 L8 12 M4 16 H20 M16 12 L20 16 L16 20"
        case "leftRight": return "M3 12 H21 M7 8 L3 12 L7 16 M17 8 L21 12 L17 16"
        case "moon": return "M20 14.5 A8.5 8.5 0 1 1 9.5 4 A7 7 0 0 0 20 14.5 Z"
        case "sun": return "M12 8 A4 4 0 1 1 12 16 A4 4 0 1 1 12 8 Z M12 2 V4.5 M12 19.5 V22 M2 12 H4.5 M19.5 12 H22 M4.9 4.9 L6.7 6.7 M17.3 17.3 L19.1 19.1 M4.9 19.1 L6.7 17.3 M17.3 6.7 L19.1 4.9"
        case "chevronRight": return "M9 5 L16 12 L9 19"
        case "check": return "M5 12 L10 17 L19 7"
        case "contents": return "M4 6 H6 M9 6 H20 M6 12 H8 M11 12 H20 M6 18 H8 M11 18 H20"
        case "grid": return "M4 4 H10 V10 H4 Z M14 4 H20 V10 H14 Z M4 14 H10 V20 H4 Z M14 14 H20 V20 H14 Z"
        case "up": return "M5 15 L12 8 L19 15"
        case "down": return "M5 9 L12 16 L19 9"
        case "zoomView": return "M3 8 V3 H8 M16 3 H21 V8 M21 16 V21 H16 M8 21 H3 V16 M8 9 H16 V15 H8 Z"
        default: return ""
        }
    }

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: icon.size / 24
        transform: Scale {
            origin.x: 12
            xScale: icon.mirrored ? -1 : 1
        }
        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.8
            fillColor: icon.filled ? icon.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.pathOf(icon.name) }
        }
    }
}

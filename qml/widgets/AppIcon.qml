import QtQuick
import QtQuick.Shapes

// Outlined line icons of the program, drawn on a 24 x 24 grid.
// name: library, book, search, settings, back, cloudOff, searchOff, folderOpen, error,
// books, chevronLeft, chevronForward (towards the reading direction's next), download, downloadDone, close, star, deleteOutline, refresh.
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

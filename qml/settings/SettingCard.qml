import QtQuick
import Qalmor

// The framed card of the settings screen: radius 18, 1 px border, soft shadow, diagonal gradient.
Item {
    id: card
    default property alias content: inner.data
    implicitHeight: inner.childrenRect.height + 32

    Rectangle {
        // The shadow: black at 5 %, 3 px down, blurred over about 8 px.
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        radius: 18
        color: "transparent"
        border.width: 4
        border.color: Qt.rgba(0, 0, 0, 0.05)
    }
    DiagonalGradientBox {
        anchors.fill: parent
        radius: 18
        borderWidth: 1
        borderColor: Theme.divider
        startColor: Theme.surface
        endColor: Theme.surfaceEnd
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: 16
    }
}

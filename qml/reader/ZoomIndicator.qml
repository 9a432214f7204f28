import QtQuick
import QtQuick.Controls
import Qalmor

// The zoom as a percentage of the page's printed size, shown for a moment while it changes.
Rectangle {
    id: indicator
    // The width a page is drawn at, in logical pixels, and its printed width in points.
    property real pageWidth: 0
    property real pointWidth: 595
    readonly property int percent: pointWidth > 0 ? Math.round(pageWidth / (pointWidth * 96 / 72) * 100) : 100

    objectName: "zoomIndicator"
    width: label.implicitWidth + 28
    height: 36
    radius: 18
    color: "#CC000000"
    opacity: 0
    visible: opacity > 0
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    function flash() {
        opacity = 1
        hide.restart()
    }

    Label {
        id: label
        anchors.centerIn: parent
        text: qsTrId("zoomPercent").arg(indicator.percent)
        color: "white"
        font.bold: true
    }
    Timer {
        id: hide
        interval: 1200
        onTriggered: indicator.opacity = 0
    }
    Behavior on opacity { NumberAnimation { duration: 150 } }
}

import QtQuick
import QtQuick.Controls
import Qalmor

// One destination of the navigation rail: icon over label, accent colours when selected.
AbstractButton {
    id: destination
    property string label
    property string iconName
    property bool selected: false

    implicitHeight: 64
    // Tab reaches the rail; Space and Enter choose the destination.
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Accessible.selected: selected
    checkable: false
    checked: selected

    readonly property color tint: selected ? Theme.accent : "grey"

    contentItem: Column {
        spacing: 4
        Rectangle {
            objectName: "selectionIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 32
            radius: 16
            color: destination.selected ? Theme.accentSoft
                 : destination.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
            AppIcon {
                anchors.centerIn: parent
                name: destination.iconName
                color: destination.tint
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "railLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, destination.width - 4)
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: destination.label
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySmallSize
            font.weight: destination.selected ? Font.DemiBold : Font.Normal
            color: destination.tint
        }
    }
    background: null

    FocusRing {
        shown: destination.visualFocus
        anchors.margins: 2
        radius: 12
    }
}

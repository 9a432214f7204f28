import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// A small round icon button of a download control or of the downloads panel.
AbstractButton {
    id: button
    property real size: 28
    property bool dark: Theme.dark
    property string iconName
    property string accessibleName
    Layout.preferredWidth: size
    Layout.preferredHeight: size
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    background: Rectangle {
        radius: width / 2
        color: button.hovered || button.pressed
               ? (button.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.08)) : "transparent"
        FocusRing { shown: button.visualFocus; radius: width / 2 + 2 }
    }
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: 18
            color: Theme.controlText
        }
    }
}

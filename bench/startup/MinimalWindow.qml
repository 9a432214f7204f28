import QtQuick
import QtQuick.Controls

ApplicationWindow {
    visible: true
    width: 1100
    height: 720
    title: "minimal"
    Label { anchors.centerIn: parent; text: "minimal" }
}

import QtQuick
import QtQuick.Controls

ApplicationWindow {
    visible: true
    width: 1100
    height: 720
    minimumWidth: 800
    minimumHeight: 600
    title: "مكتبة قلمور"
}

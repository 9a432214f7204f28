import QtQuick
import QtQuick.Controls
import Qalmor

// The home route "/": the adaptive shell and nothing else.
Page {
    id: pages
    property var routeArgs: ({})
    background: null
    AdaptiveShell {
        anchors.fill: parent
    }
}

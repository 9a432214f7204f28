import QtQuick
import QtQuick.Controls
import Qalmor

// The home route "/": the adaptive shell and nothing else.
Page {
    id: pages
    property var routeArgs: ({})
    background: null
    // What a screen reader announces for the page: the tab shown.
    title: shell.labels[shell.index]
    AdaptiveShell {
        id: shell
        anchors.fill: parent
    }
}

import QtQuick
import Qalmor

// Lays the logo splash over the application once per run: 400 ms fade in, shown until 2 s,
// 400 ms fade out, then gone for good. The content beneath is built from the first frame.
Item {
    id: gate
    default property alias content: contentHolder.data
    property bool showSplash: true
    readonly property alias splashOpacity: splash.opacity
    property bool firstFrameShown: false

    Connections {
        target: gate.Window.window
        enabled: !gate.firstFrameShown
        function onFrameSwapped() { gate.firstFrameShown = true }
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }

    Rectangle {
        id: splash
        objectName: "splashLayer"
        anchors.fill: parent
        visible: gate.showSplash
        opacity: 0
        color: Theme.splashBackground
        // Swallow clicks while the splash is up.
        MouseArea { anchors.fill: parent; enabled: gate.showSplash }
        Image {
            anchors.centerIn: parent
            // Read once the first frame is on screen (the splash starts fully transparent), so
            // that decoding it does not compete with building that frame.
            source: gate.firstFrameShown ? "qrc:/Qalmor/assets/images/qalmor.png" : ""
            width: 180
            height: 180
            fillMode: Image.PreserveAspectFit
            smooth: true
            asynchronous: true  // decoded off the GUI thread
        }
    }

    SequentialAnimation {
        id: fadeIn
        NumberAnimation { target: splash; property: "opacity"; from: 0; to: 1; duration: 400 }
    }
    Timer {
        id: hold
        interval: 2000
        onTriggered: fadeOut.start()
    }
    SequentialAnimation {
        id: fadeOut
        NumberAnimation { target: splash; property: "opacity"; to: 0; duration: 400 }
        ScriptAction { script: gate.showSplash = false }
    }

    Component.onCompleted: {
        if (showSplash) {
            fadeIn.start()
            hold.start()
        }
    }
}

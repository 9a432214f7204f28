import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import QtQuick.Window
import Qt.labs.lottieqt
import Qalmor

// The status view around an online list. Shows its child for StatusRequest.None and Success, the
// loading animation while loading, and a state box (animation, message, optional retry button)
// after a failure. The shown view cross-fades into the next one over 250 ms.
//
//   HandlingDataView {
//       statusRequest: CategoryProvider.statusRequest
//       showRetry: true                                  // a retry button in the state boxes
//       onRetry: CategoryProvider.loadInitial(true)
//       ListView { anchors.fill: parent; ... }           // the child
//   }
Item {
    id: root

    property int statusRequest: StatusRequest.None
    property bool showRetry: false
    signal retry()
    default property alias child: childLayer.data

    // "child", "loading", "noData", "server" or "offline"
    readonly property string shownView: {
        switch (statusRequest) {
        case StatusRequest.Loading: return "loading"
        case StatusRequest.Failure: return "noData"
        case StatusRequest.Serverfailure:
        case StatusRequest.ServerException: return "server"
        case StatusRequest.Offlinefailure: return "offline"
        default: return "child"
        }
    }

    readonly property int fadeDuration: 250

    // A retry pressed by key whose answer is another failure: the new state box's retry button
    // takes the focus, so that the keys go on working where the old button was.
    property bool retryByKey: false
    onShownViewChanged: if (shownView === "child") retryByKey = false
    function retryPressed(byKey) {
        retryByKey = byKey
        root.retry()
    }

    component FadingLayer: Loader {
        required property string viewName
        readonly property bool shown: root.shownView === viewName
        anchors.fill: parent
        opacity: shown ? 1 : 0
        active: shown || opacity > 0
        visible: active
        enabled: shown
        Behavior on opacity { NumberAnimation { duration: root.fadeDuration } }
        // The box shown again, new or still fading out, after a retry by key.
        function takeRetryFocus() {
            if (shown && item && root.retryByKey && item.focusRetry !== undefined && item.focusRetry())
                root.retryByKey = false
        }
        // Later, once the layer is enabled again: a disabled button takes no focus.
        onLoaded: Qt.callLater(takeRetryFocus)
        onShownChanged: Qt.callLater(takeRetryFocus)
    }

    // A looping status animation shown `displayWidth` wide; its height follows the animation's
    // aspect ratio. The player paints at the animation's own size, so it is scaled to fit. It
    // plays only while it can be seen (visible, its window shown) and pauses otherwise, so that
    // a screen hidden under another, or a minimised window, redraws nothing.
    component StatusAnimation: Item {
        id: frame
        property real displayWidth: 220
        property alias source: player.source
        readonly property alias status: player.status
        property real aspectRatio: 1
        readonly property bool playing: visible && Window.window !== null
                                        && Window.visibility !== Window.Hidden
                                        && Window.visibility !== Window.Minimized
        width: displayWidth
        height: displayWidth * aspectRatio

        function follow() {
            if (player.status !== LottieAnimation.Ready)
                return
            if (playing)
                player.play()
            else
                player.pause()
        }
        onPlayingChanged: follow()

        LottieAnimation {
            id: player
            loops: LottieAnimation.Infinite
            autoPlay: false
            transformOrigin: Item.TopLeft
            scale: width > 0 ? frame.displayWidth / width : 1
            onStatusChanged: {
                if (status === LottieAnimation.Ready && width > 0)
                    frame.aspectRatio = height / width
                if (status === LottieAnimation.Ready && frame.playing)
                    player.play()
            }
        }
    }

    component RefreshIcon: Shape {
        property color color: "white"
        implicitWidth: 18
        implicitHeight: 18
        ShapePath {
            strokeColor: color
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc { centerX: 9; centerY: 9; radiusX: 6; radiusY: 6; startAngle: -60; sweepAngle: 300 }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: color
            startX: 12; startY: 1
            PathLine { x: 17; y: 5 }
            PathLine { x: 11; y: 7.5 }
            PathLine { x: 12; y: 1 }
        }
    }

    // The private state box: an animation 220 wide, a gap of 8, the message, and, when asked
    // for, a gap of 12 and a filled retry button; centred in a scroll area that always accepts
    // drags, so that a pull-to-refresh around it still starts.
    component StateBox: Flickable {
        id: box
        required property url animationAsset
        required property string message
        property bool showRetry: false
        // byKey: the button had the keyboard focus.
        signal retryPressed(bool byKey)
        function focusRetry() {
            if (!showRetry)
                return false
            // The toolkit may have handed the focus back already, without showing it: taken
            // afresh, by key, it shows.
            if (retryButton.activeFocus)
                retryButton.focus = false
            retryButton.forceActiveFocus(Qt.TabFocusReason)
            return true
        }

        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragAndOvershootBounds
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight)

        Column {
            id: column
            width: box.width
            y: Math.max(0, (box.height - implicitHeight) / 2)

            StatusAnimation {
                objectName: "stateAnimation"
                anchors.horizontalCenter: parent.horizontalCenter
                displayWidth: 220
                source: box.animationAsset
            }
            Item { width: 1; height: 8 }
            Label {
                textFormat: Text.PlainText
                objectName: "stateMessage"
                anchors.horizontalCenter: parent.horizontalCenter
                text: box.message
                font.pixelSize: 16
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
            }
            Item { width: 1; height: 12; visible: box.showRetry }
            Button {
                id: retryButton
                objectName: "retryButton"
                visible: box.showRetry
                anchors.horizontalCenter: parent.horizontalCenter
                highlighted: true
                text: qsTrId("tryAgain")
                contentItem: Row {
                    spacing: 8
                    RefreshIcon { anchors.verticalCenter: parent.verticalCenter; color: retryButton.palette.highlightedText }
                    Label {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTrId("tryAgain")
                        color: retryButton.palette.highlightedText
                        font: retryButton.font
                    }
                }
                onClicked: box.retryPressed(retryButton.visualFocus)
                // The filled button's own focus tint is too faint to find, in the dark theme most.
                FocusRing { shown: retryButton.visualFocus; radius: 6 }
            }
        }
    }

    Item {
        id: childLayer
        objectName: "childLayer"
        anchors.fill: parent
        opacity: root.shownView === "child" ? 1 : 0
        visible: opacity > 0
        enabled: root.shownView === "child"
        Behavior on opacity { NumberAnimation { duration: root.fadeDuration } }
    }

    FadingLayer {
        objectName: "loadingView"
        viewName: "loading"
        sourceComponent: Item {
            StatusAnimation {
                objectName: "loadingAnimation"
                anchors.centerIn: parent
                displayWidth: 120
                source: AppImageAsset.loading
            }
        }
    }

    FadingLayer {
        objectName: "noDataView"
        viewName: "noData"
        sourceComponent: StateBox {
            animationAsset: AppImageAsset.noData
            message: qsTrId("noData")
            showRetry: root.showRetry
            onRetryPressed: byKey => root.retryPressed(byKey)
        }
    }

    FadingLayer {
        objectName: "serverView"
        viewName: "server"
        sourceComponent: StateBox {
            animationAsset: AppImageAsset.server
            message: qsTrId("serverError")
            showRetry: root.showRetry
            onRetryPressed: byKey => root.retryPressed(byKey)
        }
    }

    FadingLayer {
        objectName: "offlineView"
        viewName: "offline"
        sourceComponent: StateBox {
            animationAsset: AppImageAsset.offline
            message: qsTrId("noData")
            showRetry: root.showRetry
            onRetryPressed: byKey => root.retryPressed(byKey)
        }
    }
}

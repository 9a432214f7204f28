import QtQuick
import QtTest
import Qt.labs.lottieqt
import Qalmor

Item {
    id: root
    width: 480
    height: 640

    HandlingDataView {
        id: view
        anchors.fill: parent
        Rectangle { objectName: "content"; anchors.fill: parent; color: "lightblue" }
    }

    HandlingDataView {
        id: retryView
        width: 480
        height: 640
        visible: false
        showRetry: true
        Item {}
    }

    SignalSpy { id: retrySpy; target: retryView; signalName: "retry" }

    Component {
        id: animationComponent
        LottieAnimation { width: 200; height: 200; loops: 1; autoPlay: false }
    }

    TestCase {
        name: "HandlingDataView"
        when: windowShown

        readonly property var layers: ["childLayer", "loadingView", "noDataView", "serverView", "offlineView"]

        function settle(v, shown) {
            for (const name of layers) {
                const layer = findChild(v, name)
                tryCompare(layer, "opacity", name === shown ? 1 : 0, 2000, name)
                if (name !== "childLayer")
                    compare(layer.active, name === shown, name + " active")
            }
        }

        function test_showsOneViewPerStatus_data() {
            return [
                { tag: "none", status: StatusRequest.None, layer: "childLayer" },
                { tag: "loading", status: StatusRequest.Loading, layer: "loadingView", animation: "Book_Loader.json" },
                { tag: "success", status: StatusRequest.Success, layer: "childLayer" },
                { tag: "failure", status: StatusRequest.Failure, layer: "noDataView", animation: "No_Data.json", text: "noData" },
                { tag: "serverfailure", status: StatusRequest.Serverfailure, layer: "serverView", animation: "server.json", text: "serverError" },
                { tag: "serverException", status: StatusRequest.ServerException, layer: "serverView", animation: "server.json", text: "serverError" },
                { tag: "offlinefailure", status: StatusRequest.Offlinefailure, layer: "offlineView", animation: "noWifi.json", text: "noData" },
            ]
        }

        function test_showsOneViewPerStatus(data) {
            view.statusRequest = data.status
            settle(view, data.layer)
            const content = findChild(view, "content")
            compare(content.visible, data.layer === "childLayer")
            if (data.layer === "childLayer")
                return
            const layer = findChild(view, data.layer)
            const animation = findChild(layer.item, data.tag === "loading" ? "loadingAnimation" : "stateAnimation")
            verify(String(animation.source).endsWith("assets/lottie/" + data.animation), String(animation.source))
            tryCompare(animation, "status", LottieAnimation.Ready)
            compare(animation.width, data.tag === "loading" ? 120 : 220)
            compare(animation.height, animation.width)  // our animations are square
            if (data.text) {
                compare(findChild(layer.item, "stateMessage").text, data.text)
                compare(findChild(layer.item, "retryButton").visible, false)
            }
        }

        function test_crossFadesBetweenViews() {
            view.statusRequest = StatusRequest.Loading
            settle(view, "loadingView")
            view.statusRequest = StatusRequest.Success
            // Both views are on screen while the old one fades out and the new one fades in.
            const loading = findChild(view, "loadingView")
            const child = findChild(view, "childLayer")
            verify(loading.active && loading.visible)
            tryVerify(function() { return loading.opacity < 1 && loading.opacity > 0 && child.opacity > 0 && child.opacity < 1 }, 1000)
            settle(view, "childLayer")
        }

        function test_retryButtonCallsBack() {
            retryView.visible = true
            retryView.statusRequest = StatusRequest.Offlinefailure
            settle(retryView, "offlineView")
            const button = findChild(findChild(retryView, "offlineView").item, "retryButton")
            verify(button.visible)
            compare(button.text, "tryAgain")
            mouseClick(button)
            compare(retrySpy.count, 1)
            retryView.visible = false
        }

        // A looping status animation plays only while it can be seen.
        function test_statusAnimationPlaysOnlyWhileShown() {
            retryView.visible = true
            retryView.statusRequest = StatusRequest.Serverfailure
            settle(retryView, "serverView")
            const animation = findChild(findChild(retryView, "serverView").item, "stateAnimation")
            tryCompare(animation, "status", LottieAnimation.Ready)
            verify(animation.playing)
            retryView.visible = false
            verify(!animation.playing)
            retryView.visible = true
            verify(animation.playing)
            retryView.visible = false
            retryView.statusRequest = StatusRequest.None
        }

        function test_providersAndStatusReachQml() {
            // The screens bind to these: the singletons, their statuses and their list models.
            compare(CategoryProvider.statusRequest, StatusRequest.None)
            compare(Category2Provider.statusRequest, StatusRequest.None)
            compare(CategoryProvider.categories.count, 0)
            compare(Category2Provider.categories.count, 0)
            verify(!CategoryProvider.inSearchMode && CategoryProvider.hasMoreVisible && !CategoryProvider.isLoadingVisible)
            compare(StatusRequest.Offlinefailure, 6)
        }

        function test_animationsLoadAndDraw_data() {
            return [
                { tag: "loading", source: AppImageAsset.loading },
                { tag: "offline", source: AppImageAsset.offline },
                { tag: "server", source: AppImageAsset.server },
                { tag: "noData", source: AppImageAsset.noData },
            ]
        }

        function test_animationsLoadAndDraw(data) {
            const animation = createTemporaryObject(animationComponent, root, { source: data.source })
            tryCompare(animation, "status", LottieAnimation.Ready)
            animation.gotoAndStop(15)
            waitForRendering(animation)
            const image = grabImage(animation)
            let painted = 0
            for (let x = 0; x < image.width; x += 4)
                for (let y = 0; y < image.height; y += 4)
                    if (image.pixel(x, y).a > 0) ++painted
            verify(painted > 20, "painted samples: " + painted)
        }
    }
}

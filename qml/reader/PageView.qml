import QtQuick
import QtQuick.Window
import Qalmor

// The pages of the open document on black: one list, vertical or horizontal, in the order the
// reader state gives, snapping one page at a time. Pages are drawn by the reader's renderer at
// the shown width times the device pixel ratio, so text stays sharp at every zoom.
ListView {
    id: view
    required property ReaderCore reader

    readonly property bool horizontal: reader.preferences.swipeHorizontal
    // Zoom 1 fits the page's width, or in fit-page mode the whole shown page, into the view.
    readonly property bool fitPage: reader.preferences.zoomMode === ReaderPreferences.FitPage
    readonly property real fitWidth: fitPage ? Math.min(width, height / reader.pageAspect(reader.navigation.currentPage)) : width
    readonly property real pageWidth: Math.max(1, fitWidth * reader.navigation.zoom)
    readonly property real spacingBetween: horizontal ? 0 : 8
    // True while the view moves on its own to a page the reader asked for.
    readonly property bool moving: turn.running
    property bool ready: false

    objectName: "pageView"
    clip: true
    model: reader.navigation.pagesCount
    orientation: horizontal ? ListView.Horizontal : ListView.Vertical
    // The reader state decides the order; the interface's mirroring must not flip it again.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    layoutDirection: reader.pagesRightToLeft ? Qt.RightToLeft : Qt.LeftToRight
    spacing: spacingBetween
    // Pages taller than the view (fit to width) scroll freely; pages that fit snap.
    snapMode: horizontal || pageWidth * 1.5 <= height ? ListView.SnapOneItem : ListView.NoSnap
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.AutoFlickIfNeeded
    contentWidth: horizontal ? -1 : Math.max(width, pageWidth)
    cacheBuffer: Math.max(width, height)
    highlightRangeMode: ListView.NoHighlightRange
    Accessible.role: Accessible.List
    Accessible.name: AppLocalizations.pageOf(reader.navigation.currentPage + 1, reader.navigation.pagesCount)

    delegate: Item {
        id: page
        required property int index
        // Read again when the document's page sizes become known.
        readonly property real aspect: view.reader.layoutRevision >= 0 ? view.reader.pageAspect(index) : 1
        readonly property real imageHeight: view.pageWidth * aspect
        width: view.horizontal ? view.width : Math.max(view.width, view.pageWidth)
        height: view.horizontal ? view.height : imageHeight

        Flickable {
            id: inner
            anchors.fill: parent
            interactive: view.horizontal && (contentHeight > height || contentWidth > width)
            contentWidth: Math.max(width, view.pageWidth)
            contentHeight: view.horizontal ? Math.max(height, page.imageHeight) : height
            boundsBehavior: Flickable.StopAtBounds
            clip: view.horizontal

            Image {
                objectName: "pageImage_" + page.index
                x: Math.max(0, (inner.contentWidth - width) / 2)
                y: view.horizontal ? Math.max(0, (inner.contentHeight - height) / 2) : 0
                width: view.pageWidth
                height: page.imageHeight
                asynchronous: true
                cache: false
                smooth: true
                // The renderer keeps its own cache of drawn pages.
                source: view.reader.pageSource(page.index, view.pageWidth, Screen.devicePixelRatio, view.reader.preferences.forceDark)
                // Find marks, the selection and the links of this page.
                PageMarks { anchors.fill: parent; reader: view.reader; pageIndex: page.index }
            }
        }
    }

    function pageAtView() {
        const probeX = horizontal ? contentX + width / 2 : contentX + 1
        const probeY = horizontal ? contentY + 1 : contentY + height / 3
        return indexAt(probeX, probeY)
    }

    function report() {
        if (!ready || turn.running)
            return
        const index = pageAtView()
        if (index >= 0)
            reader.navigation.pageShown(index + 1)
    }

    onContentXChanged: report()
    onContentYChanged: report()

    // Moves to a page: at once for 0 ms, else with an ease-out over the duration. A long way is
    // cut short: the view jumps to the page before the target and animates the last step.
    function showPage(index, durationMs) {
        turn.stop()
        const axis = horizontal ? "contentX" : "contentY"
        if (durationMs <= 0 || index < 0) {
            positionViewAtIndex(Math.max(0, index), ListView.Beginning)
            ready = true
            return
        }
        const current = pageAtView()
        if (Math.abs(index - current) > 1)
            positionViewAtIndex(index > current ? index - 1 : index + 1, ListView.Beginning)
        const from = view[axis]
        positionViewAtIndex(index, ListView.Beginning)
        const to = view[axis]
        view[axis] = from
        turn.property = axis
        turn.from = from
        turn.to = to
        turn.duration = durationMs
        turn.start()
    }

    NumberAnimation {
        id: turn
        target: view
        easing.type: Easing.OutCubic
        onStopped: view.report()
    }

    Connections {
        target: view.reader.navigation
        function onPageRequested(index, durationMs) { view.showPage(index, durationMs) }
    }

    // Orientation, order and zoom change the layout: keep the page that was shown.
    Timer {
        id: relayout
        interval: 0
        onTriggered: view.showPage(view.reader.navigation.currentPage, 0)
    }
    onHorizontalChanged: relayout.restart()
    onLayoutDirectionChanged: relayout.restart()
    onPageWidthChanged: relayout.restart()

    Component.onCompleted: relayout.restart()
}

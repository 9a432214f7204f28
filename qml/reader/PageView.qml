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
    // The strip at the bottom that the page bar covers: the reading keys step by what is left,
    // and the last lines can be scrolled up out from under it.
    property real obscuredBottom: 0
    readonly property real readingLength: Math.max(1, height - obscuredBottom)
    bottomMargin: horizontal ? 0 : obscuredBottom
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

        // The page's own scroll area while pages run sideways (the keys scroll it first).
        readonly property alias inner: inner

        Flickable {
            id: inner
            anchors.fill: parent
            interactive: view.horizontal && (contentHeight > height || contentWidth > width)
            contentWidth: Math.max(width, view.pageWidth)
            contentHeight: view.horizontal ? Math.max(height, page.imageHeight) : height
            boundsBehavior: Flickable.StopAtBounds
            clip: view.horizontal
            bottomMargin: view.horizontal ? view.obscuredBottom : 0
            // A page wider than the view starts at the side where its lines begin.
            onContentWidthChanged: view.alignStart(inner, 0)
            Component.onCompleted: view.alignStart(inner, 0)

            PageImage {
                id: pageImage
                objectName: "pageImage_" + page.index
                reader: view.reader
                pageIndex: page.index
                x: Math.max(0, (inner.contentWidth - width) / 2)
                y: view.horizontal ? Math.max(0, (inner.contentHeight - height) / 2) : 0
                width: view.pageWidth
                height: page.imageHeight
                dark: view.reader.preferences.forceDark
                devicePixelRatio: Screen.devicePixelRatio
                source: view.reader.pageSource(page.index, view.pageWidth, Screen.devicePixelRatio, dark)
                viewSize: Qt.size(view.width, view.height)
                // Read again whenever the view or the page moves, while the page is drawn in tiles.
                seen: tileSlots > 0 && (view.contentX + view.contentY + inner.contentX + inner.contentY + page.x + page.y
                                        + x + y + width + height) > -Infinity
                      ? mapFromItem(view, 0, 0, view.width, view.height) : Qt.rect(0, 0, 0, 0)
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

    // A running page turn ends at once where it was going, so that a key pressed meanwhile
    // counts from the page the reader asked for.
    function finishTurn() {
        if (turn.running)
            turn.complete()
    }

    // Under a right-to-left interface a page wider than the view shows its right edge first.
    function alignStart(flickable, origin) {
        if (reader.rightToLeft && flickable.contentWidth > flickable.width)
            flickable.contentX = origin + flickable.contentWidth - flickable.width
    }

    // The scroll area a reading key moves along the page: the page's own while pages run
    // sideways, else the column of pages.
    function currentPageItem() {
        return itemAtIndex(reader.navigation.currentPage)
    }

    // Page Down, Space, the arrows: one view or one line within the page; at the page's edge
    // the page turns (see PageScroller).
    function scroll(move) {
        finishTurn()
        if (move === "panLeft" || move === "panRight") {
            pan(move === "panRight" ? 1 : -1)
            return
        }
        const forward = move === "viewForward" || move === "lineForward"
        const byLine = move === "lineForward" || move === "lineBack"
        const page = currentPageItem()
        if (!page)
            return
        const area = horizontal ? page.inner : view
        const viewLength = readingLength
        const delta = (byLine ? PageScroller.lineStep() : PageScroller.viewStep(viewLength)) * (forward ? 1 : -1)
        const first = horizontal ? 0 : page.y
        const last = horizontal ? area.contentHeight - viewLength : page.y + page.height - viewLength
        if (byLine) {
            // Lines run on through the column of pages; a sideways page keeps its own.
            if (horizontal)
                area.contentY = PageScroller.clamped(area.contentY, delta, first, last)
            else
                area.contentY = PageScroller.clamped(area.contentY, delta, originY, originY + contentHeight + bottomMargin - height)
            return
        }
        const step = PageScroller.within(area.contentY, delta, first, last)
        if (step.turn === 0) {
            area.contentY = step.position
        } else if (step.turn > 0) {
            reader.navigation.nextPage()
        } else if (!horizontal && reader.navigation.currentPage > 0) {
            // Back into the page above: one view up, no higher than its top.
            const above = itemAtIndex(reader.navigation.currentPage - 1)
            if (above)
                contentY = Math.max(above.y, contentY + delta)
            else
                reader.navigation.previousPage()
        } else {
            reader.navigation.previousPage()
        }
    }

    // Left and Right (and Shift with the wheel): sideways across a page wider than the view;
    // at its edge, while pages run sideways, the page the arrow points to.
    function pan(direction) {
        finishTurn()
        const page = currentPageItem()
        const area = horizontal ? (page ? page.inner : null) : view
        if (area) {
            const first = horizontal ? 0 : originX
            const last = first + area.contentWidth - area.width
            const step = PageScroller.within(area.contentX, direction * PageScroller.lineStep(), first, last)
            if (last > first + 0.5 && step.turn === 0) {
                area.contentX = step.position
                return
            }
        }
        if (!horizontal)
            return
        if ((direction > 0) !== reader.pagesRightToLeft)
            reader.navigation.nextPage()
        else
            reader.navigation.previousPage()
    }

    WheelHandler {
        objectName: "sidewaysWheel"
        target: null
        acceptedModifiers: Qt.ShiftModifier
        onWheel: (event) => {
            const notches = (event.angleDelta.y !== 0 ? -event.angleDelta.y : event.angleDelta.x) / 120
            if (notches !== 0)
                view.pan(notches > 0 ? 1 : -1)
        }
    }

    // Moves to a page: at once for 0 ms, else with an ease-out over the duration. A long way is
    // cut short: the view jumps to the page before the target and animates the last step.
    function showPage(index, durationMs) {
        finishTurn()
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
    Connections {
        target: view.reader
        function onScrollRequested(move) { view.scroll(move) }
    }

    // Orientation, order and zoom change the layout: keep the page that was shown.
    Timer {
        id: relayout
        interval: 0
        onTriggered: {
            view.showPage(view.reader.navigation.currentPage, 0)
            if (!view.horizontal)
                view.alignStart(view, view.originX)
        }
    }
    onHorizontalChanged: relayout.restart()
    onLayoutDirectionChanged: relayout.restart()
    onPageWidthChanged: relayout.restart()

    Component.onCompleted: relayout.restart()
}

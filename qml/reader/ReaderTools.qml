import QtQuick
import Qalmor

// The keys of the reading tools and what they open: Ctrl+F the find bar, F3 / Shift+F3 the next
// and previous hit, F9 the contents, Ctrl+C copies the selection, Ctrl+A selects the page shown,
// Alt+Left returns from a link, Escape closes the tool that is open. It also brings a point of a
// page (a hit, a link's target, a contents entry) into view.
QtObject {
    id: tools
    required property ReaderCore reader
    property var findBar
    property var contentsPanel
    property var thumbnails
    property var pageView
    signal focusPages()

    function toggleContents() {
        contentsPanel.visible = !contentsPanel.visible
        if (contentsPanel.visible)
            thumbnails.visible = false
    }
    function toggleThumbnails() {
        thumbnails.visible = !thumbnails.visible
        if (thumbnails.visible)
            contentsPanel.visible = false
    }

    function isAltLeft(event) {
        return event.key === Qt.Key_Left && (event.modifiers & ~Qt.KeypadModifier) === Qt.AltModifier
    }
    function somethingToClose() {
        return reader.finder.open || contentsPanel.visible || thumbnails.visible || reader.selection.hasSelection
    }

    // Keys that the window's shortcuts would otherwise take.
    function claims(event) {
        if (event.key === Qt.Key_Escape)
            return somethingToClose()
        if (isAltLeft(event))
            return reader.navigation.canGoBack
        if (event.matches(StandardKey.Copy))
            return reader.selection.hasSelection
        return event.matches(StandardKey.Find) || event.matches(StandardKey.SelectAll)
    }

    function handleKey(event) {
        if (!reader.documentOpen)
            return false
        if (event.matches(StandardKey.Find)) {
            findBar.openBar()
            return true
        }
        if (event.key === Qt.Key_F3) {
            if (!reader.finder.open)
                findBar.openBar()
            if (event.modifiers & Qt.ShiftModifier)
                reader.finder.previous()
            else
                reader.finder.next()
            return true
        }
        if (event.key === Qt.Key_F9 && event.modifiers === Qt.NoModifier) {
            toggleContents()
            return true
        }
        if (event.matches(StandardKey.Copy))
            return reader.selection.copy()
        if (event.matches(StandardKey.SelectAll)) {
            reader.selection.selectPage(reader.navigation.currentPage)
            return true
        }
        if (isAltLeft(event))
            return reader.navigation.goBack()
        if (event.key === Qt.Key_Escape) {
            if (thumbnails.visible)
                thumbnails.visible = false
            else if (contentsPanel.visible)
                contentsPanel.visible = false
            else if (reader.finder.open)
                findBar.closeBar()
            else if (reader.selection.hasSelection)
                reader.selection.clear()
            else
                return false
            return true
        }
        return false
    }

    // Brings a point of a page into view: its page at the top, then, while pages scroll
    // vertically, the point a third down the view.
    function showPoint(index, xFraction, yFraction) {
        const view = pageView
        if (!view)
            return
        view.positionViewAtIndex(index, ListView.Beginning)
        if (view.orientation !== ListView.Vertical)
            return
        const item = view.itemAtIndex(index)
        if (!item)
            return
        const wanted = item.y + yFraction * item.height - view.height / 3
        const top = view.originY
        const bottom = view.originY + Math.max(0, view.contentHeight - view.height)
        view.contentY = Math.max(top, Math.min(bottom, Math.max(item.y, wanted)))
    }

    property Connections navigationLink: Connections {
        target: tools.reader.navigation
        function onPointRequested(index, xFraction, yFraction) { tools.showPoint(index, xFraction, yFraction) }
    }
}

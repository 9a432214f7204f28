import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Window
import Qt.labs.lottieqt
import Qalmor

// The screen both readers share: app bar with the title and the actions sheet, the pages (or the
// waiting view, or the error text), the page bar, the go-to-page dialog, the save dialogs and the
// snack bar. Every decision is the reader state's; this file lays out and binds.
Item {
    id: screen
    required property ReaderCore reader

    focus: true
    Accessible.role: Accessible.Document
    Accessible.name: reader.title

    Binding { target: screen.reader; property: "rightToLeft"; value: LocaleProvider.rightToLeft }

    Keys.onPressed: (event) => {
        if (tools.handleKey(event)) {
            event.accepted = true
            return
        }
        if (screen.reader.handleKey(event.key, event.modifiers))
            event.accepted = true
    }
    // Escape closes an open reading tool, and Alt+Left returns from a link, before the window's
    // own shortcuts take them as "back"; then Escape leaves full screen before it means Back.
    // F11 is the reader's own (with the chrome).
    Keys.onShortcutOverride: (event) => {
        if (tools.claims(event) || event.key === Qt.Key_F11
                || (event.key === Qt.Key_Escape && screen.reader.fullScreen))
            event.accepted = true
    }

    Binding {
        target: screen.reader.selection
        property: "dragEnabled"
        value: !sheet.visible && !goToPage.visible
    }

    ReaderTools {
        id: tools
        reader: screen.reader
        findBar: findBar
        contentsPanel: contentsPanel
        thumbnails: thumbnailGrid
        pageView: pagesLoader.item
        onFocusPages: screen.forceActiveFocus()
    }

    // F11: the window goes full screen together with the chrome. Leaving full screen, and leaving
    // the reader, gives the window back the state it had when the reader opened (maximised or
    // not). The window is kept from the start: a screen being removed no longer knows it.
    property var shownIn: null
    property int visibilityAtEntry: Window.Windowed
    readonly property bool fullScreen: reader.fullScreen
    function restoreWindow() {
        if (shownIn && shownIn.visibility === Window.FullScreen && visibilityAtEntry !== Window.FullScreen)
            shownIn.visibility = visibilityAtEntry
    }
    onFullScreenChanged: {
        if (!shownIn)
            return
        if (fullScreen)
            shownIn.visibility = Window.FullScreen
        else
            restoreWindow()
    }
    StackView.onDeactivating: restoreWindow()
    Component.onDestruction: restoreWindow()

    Rectangle {
        anchors.fill: parent
        color: screen.reader.documentOpen ? "black" : Theme.background
    }

    ReaderAppBar {
        id: appBar
        objectName: "readerAppBar"
        visible: screen.reader.showChrome
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: screen.reader.title
        toolsEnabled: screen.reader.documentOpen && screen.reader.error === ""
        onMoreClicked: sheet.openSheet(appBar.moreButtonHasKeyFocus)
        onFindClicked: findBar.openBar()
        onContentsClicked: tools.toggleContents()
        onThumbnailsClicked: tools.toggleThumbnails()
        onViewClicked: (button) => viewMenu.popup(button, 0, button.height)
    }

    Item {
        id: body
        objectName: "readerBody"
        anchors {
            left: parent.left; right: parent.right; bottom: parent.bottom
            top: appBar.visible ? appBar.bottom : parent.top
        }

        Label {
            textFormat: Text.PlainText
            objectName: "readerError"
            visible: screen.reader.error !== ""
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 48)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.reader.error
            color: Theme.text
            font.pixelSize: Theme.bodyLargeSize
        }

        // Page 1 while the rest of the book arrives (large linearised books), with the progress
        // below it; the waiting animation gives way to it.
        Image {
            id: firstPagePreview
            objectName: "firstPagePreview"
            anchors { fill: parent; bottomMargin: previewProgress.height }
            visible: screen.reader.error === "" && !screen.reader.documentOpen && status === Image.Ready
            asynchronous: true
            cache: false
            smooth: true
            fillMode: Image.PreserveAspectFit
            source: screen.reader.hasPreview && !screen.reader.documentOpen
                    ? screen.reader.previewSource(width, Screen.devicePixelRatio, screen.reader.preferences.forceDark) : ""
            Accessible.role: Accessible.Graphic
            Accessible.name: screen.reader.title
        }
        ProgressBar {
            id: previewProgress
            objectName: "previewProgress"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            visible: firstPagePreview.visible
            from: 0
            to: 1
            value: Math.max(0, screen.reader.fetchProgress)
            Accessible.name: qsTrId("bookArriving")
        }

        Column {
            objectName: "readerWaiting"
            visible: screen.reader.error === "" && !screen.reader.documentOpen && !firstPagePreview.visible
            anchors.centerIn: parent
            spacing: 8

            Item {
                id: waitingAnimation
                visible: screen.reader.waitingView === "animation"
                width: 120
                height: 120 * aspect
                property real aspect: 1
                // Made only while it can be seen: a playing animation redraws the window even
                // once it is hidden, and an open book hides it for good.
                Loader {
                    active: waitingAnimation.visible && waitingAnimation.Window.window !== null
                            && waitingAnimation.Window.visibility !== Window.Hidden
                            && waitingAnimation.Window.visibility !== Window.Minimized
                    sourceComponent: LottieAnimation {
                        objectName: "readerLoadingAnimation"
                        source: AppImageAsset.loading
                        loops: LottieAnimation.Infinite
                        autoPlay: true
                        transformOrigin: Item.TopLeft
                        scale: width > 0 ? 120 / width : 1
                        onStatusChanged: {
                            if (status === LottieAnimation.Ready && width > 0)
                                waitingAnimation.aspect = height / width
                        }
                    }
                }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "fetchProgress"
                visible: screen.reader.waitingView === "animation" && screen.reader.fetchProgress >= 0
                anchors.horizontalCenter: parent.horizontalCenter
                text: Math.round(screen.reader.fetchProgress * 100) + "%"
                color: Theme.mutedText
            }
            BusyIndicator {
                visible: screen.reader.waitingView === "progress"
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }

        FindBar {
            id: findBar
            reader: screen.reader
            anchors { left: parent.left; right: parent.right; top: parent.top }
            onClosed: screen.forceActiveFocus()
        }

        Loader {
            id: pagesLoader
            anchors {
                left: parent.left; right: parent.right; bottom: parent.bottom
                top: findBar.visible ? findBar.bottom : parent.top
            }
            active: screen.reader.error === "" && screen.reader.documentOpen
            sourceComponent: PageView {
                reader: screen.reader
                obscuredBottom: pageBar.visible ? pageBar.height : 0
                TapHandler { onTapped: screen.reader.toggleChrome() }
                WheelHandler {
                    target: null
                    acceptedModifiers: Qt.ControlModifier
                    onWheel: (event) => screen.reader.navigation.zoomByWheel(event.angleDelta.y)
                }
            }
        }

        ContentsPanel {
            id: contentsPanel
            reader: screen.reader
            visible: false
            width: Math.min(320, parent.width * 0.8)
            anchors { left: parent.left; top: pagesLoader.top; bottom: parent.bottom }
            onEntryChosen: if (screen.width < 700) visible = false
        }

        ThumbnailGrid {
            id: thumbnailGrid
            reader: screen.reader
            visible: false
            anchors { left: parent.left; right: parent.right; top: pagesLoader.top; bottom: parent.bottom }
            onPageChosen: {
                visible = false
                screen.forceActiveFocus()
            }
        }

        ZoomIndicator {
            id: zoomIndicator
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 72 }
            pageWidth: pagesLoader.item ? pagesLoader.item.pageWidth : 0
            pointWidth: screen.reader.pagePointWidth(screen.reader.navigation.currentPage)
            Connections {
                target: screen.reader.navigation
                function onZoomChanged() { zoomIndicator.flash() }
            }
            // Not for the stored mode a book opens in, which loads before the book is open.
            Connections {
                target: screen.reader.preferences
                function onZoomModeChanged() { if (screen.reader.documentOpen) zoomIndicator.flash() }
            }
        }

        PageBar {
            id: pageBar
            objectName: "pageBar"
            reader: screen.reader
            visible: screen.reader.navigation.pagesCount > 0 && screen.reader.showChrome
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        }
    }

    ActionsSheet {
        id: sheet
        reader: screen.reader
        onGoToPageChosen: goToPage.openFor(true)
        onSaveCopyChosen: screen.startSaveCopy()
        onClosed: {
            if (sheet.openedByKey && !sheet.entryChosen && appBar.visible)
                appBar.focusMoreButton()
            else
                screen.forceActiveFocus()
        }
    }

    GoToPageDialog {
        id: goToPage
        reader: screen.reader
        onDone: {
            sheet.close()
            screen.forceActiveFocus()
        }
    }

    Connections {
        target: screen.reader
        function onGoToPageDialogRequested() { goToPage.openFor(false) }
        function onSnack(text, success) { snackBar.show(text, success) }
    }

    // Save copy: the save dialog with the suggested name only; the folder chooser when the
    // dialog gives no path.
    function startSaveCopy() {
        const name = reader.files.beginSaveCopy()
        if (name === "") {
            sheet.close()
            return
        }
        saveDialog.selectedFile = name
        saveDialog.open()
    }

    FileDialog {
        id: saveDialog
        objectName: "saveCopyDialog"
        fileMode: FileDialog.SaveFile
        // A save dialog for a PDF, in the interface's language.
        title: qsTrId("downloadPdf")
        acceptLabel: qsTrId("saveButton")
        rejectLabel: qsTrId("cancel")
        nameFilters: [qsTrId("pdfFilesFilter") + " (*.pdf)", qsTrId("allFilesFilter") + " (*)"]
        defaultSuffix: "pdf"
        onAccepted: {
            if (!screen.reader.files.saveCopyTo(selectedFile)) {
                folderDialog.open()
                return
            }
            sheet.close()
        }
        onRejected: {
            screen.reader.files.saveCopyCancelled()
            sheet.close()
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "saveCopyFolderDialog"
        onAccepted: {
            screen.reader.files.saveCopyToFolder(selectedFolder)
            sheet.close()
        }
        onRejected: {
            screen.reader.files.saveCopyToFolder("")
            sheet.close()
        }
    }

    ViewMenu {
        id: viewMenu
        reader: screen.reader
    }

    SnackBar { id: snackBar }

    Component.onCompleted: {
        shownIn = Window.window
        if (shownIn && shownIn.visibility === Window.Maximized)
            visibilityAtEntry = Window.Maximized
        forceActiveFocus()
        reader.start()
    }
}

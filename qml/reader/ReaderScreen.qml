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
    // own shortcuts take them as "back".
    Keys.onShortcutOverride: (event) => {
        if (tools.claims(event))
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

    // F11: the window goes full screen together with the chrome; leaving the reader restores it.
    readonly property bool fullScreen: reader.fullScreen
    onFullScreenChanged: {
        const w = Window.window
        if (w)
            w.visibility = fullScreen ? Window.FullScreen : Window.Windowed
    }
    Component.onDestruction: {
        const w = Window.window
        if (reader.fullScreen && w)
            w.visibility = Window.Windowed
    }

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
        onMoreClicked: sheet.openSheet()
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

        Column {
            objectName: "readerWaiting"
            visible: screen.reader.error === "" && !screen.reader.documentOpen
            anchors.centerIn: parent
            spacing: 8

            Item {
                visible: screen.reader.waitingView === "animation"
                width: 120
                height: 120 * aspect
                property real aspect: 1
                LottieAnimation {
                    id: loadingAnimation
                    source: AppImageAsset.loading
                    loops: LottieAnimation.Infinite
                    autoPlay: true
                    transformOrigin: Item.TopLeft
                    scale: width > 0 ? 120 / width : 1
                    onStatusChanged: {
                        if (status === LottieAnimation.Ready && width > 0)
                            parent.aspect = height / width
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
            Connections {
                target: screen.reader.preferences
                function onZoomModeChanged() { zoomIndicator.flash() }
            }
        }

        PageBar {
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
        onClosed: screen.forceActiveFocus()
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

    SnackBar {
        id: snackBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
    }

    Component.onCompleted: {
        forceActiveFocus()
        reader.start()
    }
}

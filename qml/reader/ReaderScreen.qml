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
        if (screen.reader.handleKey(event.key, event.modifiers))
            event.accepted = true
    }

    // Escape leaves full screen before it means Back; F11 is the reader's own (with the chrome).
    Keys.onShortcutOverride: (event) => {
        if (event.key === Qt.Key_F11 || (event.key === Qt.Key_Escape && screen.reader.fullScreen))
            event.accepted = true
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
        onMoreClicked: sheet.openSheet()
    }

    Item {
        id: body
        objectName: "readerBody"
        anchors {
            left: parent.left; right: parent.right; bottom: parent.bottom
            top: appBar.visible ? appBar.bottom : parent.top
        }

        Label {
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

        Loader {
            id: pagesLoader
            anchors.fill: parent
            active: screen.reader.error === "" && screen.reader.documentOpen
            sourceComponent: PageView {
                reader: screen.reader
                obscuredBottom: pageBar.visible ? pageBar.height : 0
                TapHandler { onTapped: screen.reader.toggleChrome() }
                WheelHandler {
                    target: null
                    acceptedModifiers: Qt.ControlModifier
                    onWheel: (event) => screen.reader.zoomByWheel(event.angleDelta.y)
                }
            }
        }

        PageBar {
            id: pageBar
            objectName: "pageBar"
            reader: screen.reader
            visible: screen.reader.pagesCount > 0 && screen.reader.showChrome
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
        const name = reader.beginSaveCopy()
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
            if (!screen.reader.saveCopyTo(selectedFile)) {
                folderDialog.open()
                return
            }
            sheet.close()
        }
        onRejected: {
            screen.reader.saveCopyCancelled()
            sheet.close()
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "saveCopyFolderDialog"
        onAccepted: {
            screen.reader.saveCopyToFolder(selectedFolder)
            sheet.close()
        }
        onRejected: {
            screen.reader.saveCopyToFolder("")
            sheet.close()
        }
    }

    SnackBar {
        id: snackBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
    }

    Component.onCompleted: {
        shownIn = Window.window
        if (shownIn && shownIn.visibility === Window.Maximized)
            visibilityAtEntry = Window.Maximized
        forceActiveFocus()
        reader.start()
    }
}

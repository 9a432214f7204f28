import QtQuick
import QtQuick.Controls
import Qalmor

// How the pages are shown and where a book reopens: fit width or fit page (kept for every book)
// and "Continue where I stopped". Both are reader preferences.
Menu {
    id: menu
    required property ReaderCore reader
    readonly property ReaderPreferences preferences: reader.preferences

    objectName: "viewMenu"

    MenuItem {
        objectName: "fitWidthItem"
        text: qsTrId("fitWidth")
        checkable: true
        checked: menu.preferences.zoomMode === ReaderPreferences.FitWidth
        onTriggered: {
            menu.preferences.zoomMode = ReaderPreferences.FitWidth
            menu.reader.navigation.resetZoom()
        }
    }
    MenuItem {
        objectName: "fitPageItem"
        text: qsTrId("fitPage")
        checkable: true
        checked: menu.preferences.zoomMode === ReaderPreferences.FitPage
        onTriggered: {
            menu.preferences.zoomMode = ReaderPreferences.FitPage
            menu.reader.navigation.resetZoom()
        }
    }
    MenuSeparator {}
    MenuItem {
        objectName: "continueReadingItem"
        text: qsTrId("continueReading")
        checkable: true
        checked: menu.preferences.continueReading
        onTriggered: menu.preferences.continueReading = checked
    }
}

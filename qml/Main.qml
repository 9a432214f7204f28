import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Qalmor

// The application root: themes, language and direction, the navigation stack of the router,
// all under the splash gate.
ApplicationWindow {
    id: root
    objectName: "appWindow"
    visible: true
    // Its size and smallest size are given when it is made (ApplicationRoot), as is the home
    // screen: made before the window, at the size the window will have.
    required property Item homeScreen
    title: "مكتبة قلمور"

    // The language gives the direction; views use anchors and layouts, which follow it.
    LayoutMirroring.enabled: LocaleProvider.rightToLeft
    LayoutMirroring.childrenInherit: true
    locale: Qt.locale(LocaleProvider.locale)

    Material.theme: ThemeProviderVell.dark ? Material.Dark : Material.Light
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodyMediumSize

    color: Theme.background
    Behavior on color { ColorAnimation { duration: 200 } }

    Binding { target: Theme; property: "dark"; value: ThemeProviderVell.dark }
    Binding { target: Theme; property: "windowWidth"; value: root.width }
    // Enter and Return press the focused button of a dialog or menu too.
    Component.onCompleted: {
        DesktopKeys.attach(root)
        // Size, place and maximised state as the user left them.
        WindowPlacement.follow(root)
    }

    WindowsSplashGate {
        id: gate
        objectName: "splashGate"
        anchors.fill: parent

        StackView {
            id: stack
            objectName: "routerStack"
            anchors.fill: parent
            Component.onCompleted: {
                Router.resetToHome()
                push(root.homeScreen, {}, StackView.Immediate)
            }
            // Enter and Return press the focused button or drop-down, as Space does.
            Keys.onReturnPressed: event => event.accepted = DesktopKeys.activate(root.activeFocusItem)
            Keys.onEnterPressed: event => event.accepted = DesktopKeys.activate(root.activeFocusItem)
        }

        // The mouse's back button. Other buttons, the wheel and hovering pass through.
        MouseArea {
            objectName: "mouseBackButton"
            anchors.fill: stack
            acceptedButtons: Qt.BackButton
            onClicked: Router.back()
        }
    }

    // The downloads panel, over any screen: it belongs to the window, not to the shell, which a
    // pushed screen hides. While it is open it has the keys, and closes on Control+J itself.
    function openDownloadsPanel() { downloadsPanel.open() }
    Shortcut { sequences: ["Ctrl+J"]; onActivated: downloadsPanel.open() }
    DownloadsPanel { id: downloadsPanel }

    // Back from a pushed screen: Escape (a search field with text takes it first, to clear
    // itself), Alt+Left and the Back key. An open dialog or menu takes Escape for itself.
    Shortcut {
        objectName: "backShortcut"
        sequences: ["Esc", "Alt+Left", "Back"]
        enabled: Router.depth > 1
        onActivated: Router.back()
    }

    // F11 on every screen: full screen and back to the state before (the reader takes F11 for
    // itself, to hide its bars too).
    property int visibilityBeforeFullScreen: Window.Windowed
    Shortcut {
        objectName: "fullScreenShortcut"
        sequence: "F11"
        onActivated: {
            if (root.visibility === Window.FullScreen) {
                root.visibility = root.visibilityBeforeFullScreen
            } else {
                root.visibilityBeforeFullScreen = root.visibility === Window.Maximized ? Window.Maximized : Window.Windowed
                root.visibility = Window.FullScreen
            }
        }
    }

    // The control that had the focus when a screen was pushed gets it back when that screen
    // closes (once the transition has ended), shown as keyboard focus when it came by keyboard.
    property var focusLeft: []
    property var focusToRestore: null
    function restoreFocus() {
        const left = focusToRestore
        focusToRestore = null
        if (!left || !left.item || !left.item.visible || !left.item.enabled)
            return
        left.item.forceActiveFocus(left.reason)
    }
    function rememberFocus() {
        const item = root.activeFocusItem
        const reason = item && item.focusReason !== undefined ? item.focusReason : Qt.OtherFocusReason
        focusLeft.push({item: item, reason: reason})
    }
    Connections {
        target: Router
        function onPushed(url, properties) {
            root.rememberFocus()
            stack.push(url, properties)
        }
        function onPopped() {
            root.focusToRestore = root.focusLeft.pop() || null
            stack.pop()
            if (!stack.busy)
                root.restoreFocus()
        }
        function onPoppedTo(depth) {
            // The shell is depth 1: the focus left when depth + 1 was pushed comes back.
            root.focusToRestore = root.focusLeft.length >= depth ? root.focusLeft[depth - 1] : null
            root.focusLeft = root.focusLeft.slice(0, Math.max(depth - 1, 0))
            stack.pop(stack.get(depth - 1))
            if (!stack.busy)
                root.restoreFocus()
        }
        function onReturnedHome() {
            root.focusToRestore = root.focusLeft.length > 0 ? root.focusLeft[0] : null
            root.focusLeft = []
            stack.pop(null, StackView.Immediate)
            root.restoreFocus()
        }
    }
    Connections {
        target: stack
        function onBusyChanged() {
            if (!stack.busy && root.focusToRestore)
                root.restoreFocus()
        }
    }

    // Told once, at the start that found it: a library file was damaged, its damaged part set
    // aside, and how much of it Restore can bring back. Restore runs once; "Not now" leaves the
    // set-aside file where it is. Made only when there is something to tell, so that a normal
    // start does not build it.
    Loader {
        active: LibraryNotice.recovered.length > 0
        sourceComponent: Item {
            Dialog {
                id: recoveredNotice
                objectName: "libraryRecoveredNotice"
                readonly property var recovered: LibraryNotice.recovered
                parent: Overlay.overlay
                anchors.centerIn: parent
                width: Math.min(parent ? parent.width - 48 : 480, 560)
                modal: true
                title: qsTrId("libraryFileRecoveredTitle")
                Label {
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                    objectName: "libraryRecoveredText"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: LibraryNotice.restored ? LibraryNotice.resultText : LibraryNotice.text
                }
                // Restore only while there is something to restore; the other button leaves it for now.
                footer: Pane {
                    background: null
                    RowLayout {
                        anchors.fill: parent
                        spacing: 8
                        Item { Layout.fillWidth: true }
                        Button {
                            objectName: "libraryRestoreButton"
                            visible: LibraryNotice.canRestore
                            text: qsTrId("restore")
                            highlighted: true
                            onClicked: LibraryNotice.restore()
                        }
                        Button {
                            objectName: "libraryNoticeCloseButton"
                            text: LibraryNotice.canRestore ? qsTrId("notNow") : qsTrId("close")
                            flat: true
                            onClicked: recoveredNotice.close()
                        }
                    }
                }
                Component.onCompleted: if (recovered.length > 0) open()
            }
        }
    }

    // A download that failed: the book and the reason, in the user's language.
    SnackBar { id: downloadFailure; objectName: "downloadFailureSnack"; textObjectName: "librarySnackText" }
    Connections {
        target: DownloadFailureNotice
        function onShown(message) { downloadFailure.show(message) }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The desktop frame around the four tabs: app bar, navigation rail at the start side, divider,
// the current tab's screen. Control+1..4, Control+F and Control+comma switch tabs.
FocusScope {
    id: shell
    objectName: "adaptiveShell"
    property int index: 0

    readonly property var labels: [qsTrId("myLibrary"), qsTrId("books"), qsTrId("search"), qsTrId("settings")]
    readonly property var icons: ["library", "book", "search", "settings"]

    // Shows tab i; choosing the tab already shown does nothing.
    function go(i) {
        if (i === index || i < 0 || i > 3)
            return
        index = i
    }

    focus: true
    Component.onCompleted: forceActiveFocus()

    function focusDestination(i) {
        const destination = destinations.itemAt(Math.max(0, Math.min(3, i)))
        if (destination)
            destination.forceActiveFocus(Qt.TabFocusReason)
    }

    // A tab shortcut pressed over a pushed screen first brings the shell back, so that Back
    // never lands on a tab the user did not see.
    function goFromAnywhere(i) {
        Router.returnHome()
        go(i)
    }

    // Opening the search puts the cursor in its field, also when the tab is already shown.
    function openSearch() {
        go(2)
        if (page.item && page.item.focusField)
            page.item.focusField()
    }

    Shortcut { sequences: ["Ctrl+1"]; onActivated: shell.goFromAnywhere(0) }
    Shortcut { sequences: ["Ctrl+2"]; onActivated: shell.goFromAnywhere(1) }
    Shortcut {
        sequences: ["Ctrl+3"]
        onActivated: {
            Router.returnHome()
            shell.openSearch()
        }
    }
    Shortcut { sequences: ["Ctrl+4"]; onActivated: shell.goFromAnywhere(3) }
    // A screen pushed over the shell has its own Control+F (its search field).
    Shortcut { sequences: ["Ctrl+F"]; enabled: shell.visible; onActivated: shell.openSearch() }
    Shortcut { sequences: ["Ctrl+,"]; onActivated: shell.goFromAnywhere(3) }

    DesktopAppBar {
        id: appBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: shell.labels[shell.index]
        onSearchRequested: shell.openSearch()
        onSettingsRequested: shell.go(3)
        onDownloadsRequested: ApplicationWindow.window.openDownloadsPanel()
    }

    RowLayout {
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 0

        Column {
            id: rail
            objectName: "navigationRail"
            Layout.fillHeight: true
            Layout.preferredWidth: 96
            topPadding: 8
            spacing: 4
            Accessible.role: Accessible.PageTabList

            // One Tab stop: Tab reaches the selected destination, Up and Down walk the others
            // (Space and Enter choose), so that Tab reaches the tab's own screen sooner.
            Repeater {
                id: destinations
                model: 4
                RailDestination {
                    required property int index
                    objectName: "railDestination" + index
                    width: rail.width
                    label: shell.labels[index]
                    iconName: shell.icons[index]
                    selected: shell.index === index
                    focusPolicy: selected ? Qt.TabFocus : Qt.NoFocus
                    onClicked: shell.go(index)
                    Keys.onUpPressed: shell.focusDestination(index - 1)
                    Keys.onDownPressed: shell.focusDestination(index + 1)
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                            shell.focusDestination(event.key === Qt.Key_Home ? 0 : 3)
                            event.accepted = true
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.divider
        }

        // One tab screen at a time: a tab's screen is built afresh each time it is shown.
        Loader {
            id: page
            objectName: "tabPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            function load() {
                const target = Router.tab(shell.index)
                setSource(target.url, target.properties)
            }
            Component.onCompleted: load()
            Connections {
                target: shell
                function onIndexChanged() { page.load() }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The My Library tab: one smart search bar over two tabs, all saved books and
// the local categories. The query and the sort choice belong to this screen and
// are kept across the tabs; the bar's hint and chips follow the tab shown.
Item {
    id: root
    objectName: "mylibrary"
    property var routeArgs: ({})
    readonly property alias filter: filter
    readonly property alias searchBar: searchBar

    // The library's own field: Control+Shift+F, or "/" where no text field takes it (Control+F
    // stays the shell's catalogue search).
    Shortcut {
        objectName: "librarySearchShortcut"
        sequences: ["Ctrl+Shift+F", "/"]
        enabled: root.visible
        onActivated: searchBar.field.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    function switchTab(i) {
        if (i < 0 || i >= tabs.count)
            return
        tabs.currentIndex = i
        tabs.itemAt(i).forceActiveFocus(Qt.TabFocusReason)
    }

    FilterProvider {
        id: filter
        tabIndex: tabs.currentIndex
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        SearchBarSmart {
            id: searchBar
            objectName: "mylibrarySearchBar"
            Layout.fillWidth: true
            hint: filter.isBooksTab ? qsTrId("searchInBooksHint") : qsTrId("searchInCategoryHint")
            chips: filter.isBooksTab
                   ? [qsTrId("sortAlphabetically"), qsTrId("sortNewest"), qsTrId("favorite")]
                   : [qsTrId("sortMostBooks"), qsTrId("sortLeast"), qsTrId("sortAlphabetically")]
            debounceMs: 300
            onChanged: text => filter.query = text
            onChipSelected: label => filter.chooseSort(label)
            onClear: filter.clear()
        }

        TabBar {
            id: tabs
            objectName: "mylibraryTabs"
            Layout.fillWidth: true
            currentIndex: pages.currentIndex
            background: null
            // Our own underline (3 pixels, accent colour) in place of the style's.
            contentItem: ListView {
                model: tabs.contentModel
                currentIndex: tabs.currentIndex
                orientation: ListView.Horizontal
                interactive: false
                spacing: tabs.spacing
            }

            // The model holds no text: a language change then relabels the buttons in place
            // instead of making new ones, which the mirrored row would lay out off screen.
            Repeater {
                model: [{textId: "books", icon: "book", name: "booksTab"},
                        {textId: "category", icon: "books", name: "categoryTab"}]
                TabButton {
                    id: tabButton
                    required property var modelData
                    readonly property string label: qsTrId(modelData.textId)
                    required property int index
                    objectName: modelData.name
                    Accessible.name: label
                    // One Tab stop for the two tabs: the current one; Left and Right switch.
                    focusPolicy: checked ? Qt.StrongFocus : Qt.NoFocus
                    Keys.onLeftPressed: root.switchTab(index + (mirrored ? 1 : -1))
                    Keys.onRightPressed: root.switchTab(index + (mirrored ? -1 : 1))
                    readonly property color tint: checked ? Theme.accent : Theme.cardSubtext
                    implicitHeight: 48
                    FocusRing { shown: tabButton.visualFocus; radius: 8; anchors.margins: 2 }
                    contentItem: Item {
                        implicitWidth: tabContent.implicitWidth
                        implicitHeight: tabContent.implicitHeight
                        Row {
                            id: tabContent
                            anchors.centerIn: parent
                            spacing: 8
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: tabButton.modelData.icon
                                size: 20
                                color: tabButton.tint
                            }
                            Label {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: tabButton.label
                                font.weight: Font.Bold
                                color: tabButton.tint
                            }
                        }
                    }
                    background: Item {
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 3
                            color: Theme.accent
                            visible: tabButton.checked
                        }
                        Rectangle {
                            anchors.fill: parent
                            color: Theme.accent
                            opacity: tabButton.visualFocus ? 0.12 : 0
                        }
                    }
                }
            }
        }

        SwipeView {
            id: pages
            objectName: "mylibraryPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex
            clip: true
            // The pages are no Tab stop of their own (they would take the focus and show
            // nothing): Tab goes from the tab row on to the first card of the page shown. The
            // page out of sight is left out of the Tab order (disabled) too.
            focusPolicy: Qt.NoFocus
            activeFocusOnTab: false

            // The row of pages runs left to right in every language: a mirrored row loses its
            // place when the view changes size (full screen and back) and shows empty space
            // beside the page. The pages themselves follow the interface's direction.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true

            MyBooksPage {
                id: myBooks
                enabled: SwipeView.isCurrentItem
                LayoutMirroring.enabled: root.LayoutMirroring.enabled
                LayoutMirroring.childrenInherit: true
                query: filter.query
                sortChoice: filter.sortChoice
            }
            // Built when the tab is first shown: the first screen needs only the books, and the
            // categories' list reads the library when it is made.
            Loader {
                id: localCategories
                enabled: SwipeView.isCurrentItem
                LayoutMirroring.enabled: root.LayoutMirroring.enabled
                LayoutMirroring.childrenInherit: true
                active: false
                SwipeView.onIsCurrentItemChanged: if (SwipeView.isCurrentItem) active = true  // stays once built
                sourceComponent: LocalCategoryPage {
                    query: filter.query
                    sortChoice: filter.sortChoice
                }
            }
        }
    }
}

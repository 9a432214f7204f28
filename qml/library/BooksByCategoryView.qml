import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The saved books of one category and subcategory ("/booksByCategory").
Page {
    id: root
    objectName: "booksByCategoryView"
    property var routeArgs: ({})
    readonly property alias books: bookModel
    readonly property alias searchBar: searchBar

    background: Rectangle { color: Theme.background }
    header: FancyAppBar { title: bookModel.title }

    BooksByCategoryModel {
        id: bookModel
        Component.onCompleted: setRouteArgs(root.routeArgs)
    }

    readonly property bool nothingSaved: bookModel.emptyState === LibraryListState.NothingSaved

    Shortcut {
        sequences: ["Ctrl+F"]
        enabled: !root.nothingSaved
        onActivated: searchBar.field.forceActiveFocus()
    }

    EmptyState {
        objectName: "noBooksInCategory"
        anchors.fill: parent
        visible: root.nothingSaved
        title: qsTrId("noBooksInCategory")
        subtitle: qsTrId("noBooksInCategoryHint")
        icon: "book"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12
        visible: !root.nothingSaved

        SearchBarSmart {
            id: searchBar
            objectName: "booksByCategorySearchBar"
            Layout.fillWidth: true
            hint: qsTrId("searchInBooksHint")
            chips: [qsTrId("sortAlphabetically"), qsTrId("sortNewest"), qsTrId("favorite")]
            debounceMs: 300
            onChanged: text => bookModel.search(text)
            onChipSelected: label => bookModel.chooseSort(label)
            onClear: bookModel.clear()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                objectName: "booksByCategoryNoResults"
                anchors.fill: parent
                visible: bookModel.emptyState === LibraryListState.NothingFound
                title: qsTrId("noResults")
                subtitle: qsTrId("noResultsHint")
                icon: "searchOff"
            }

            BookListView {
                id: list
                objectName: "booksByCategoryList"
                anchors.fill: parent
                visible: bookModel.emptyState === LibraryListState.NotEmpty
                Accessible.name: bookModel.title
                model: bookModel
                showProgressRow: bookModel.hasMore
                progressMargin: 12
                onScrolled: distance => {
                    if (distance <= 200)
                        bookModel.growOnScroll()
                }
                delegate: SavedBookCard {
                    books: bookModel
                    snack: messageBar
                }
            }
        }
    }

    SnackBar { id: messageBar; objectName: "librarySnackBar"; textObjectName: "librarySnackText" }
}

import QtQuick
import QtQuick.Controls
import Qalmor

// My Library's first tab: every saved book, filtered and sorted by the query
// and the sort choice that My Library hands down.
Item {
    id: root
    objectName: "myBooksPage"
    property string query
    property string sortChoice
    readonly property alias books: bookModel
    readonly property alias list: list

    MyBooksModel {
        id: bookModel
        query: root.query
        sortChoice: root.sortChoice
    }

    EmptyState {
        objectName: "myBooksEmpty"
        anchors.fill: parent
        visible: bookModel.emptyState !== LibraryListState.NotEmpty
        title: qsTrId("noResults")
        subtitle: qsTrId("noResultsHint")
        icon: "searchOff"
    }

    BookListView {
        id: list
        objectName: "myBooksList"
        anchors.fill: parent
        anchors.topMargin: 12
        visible: bookModel.emptyState === LibraryListState.NotEmpty
        Accessible.name: qsTrId("books")
        model: bookModel
        showProgressRow: bookModel.hasMore
        progressMargin: 12
        // A scroll that ends at the bottom, or a pull past the end, shows 10 more.
        onMovementEnded: {
            if (distanceToEnd < 1 && bookModel.hasMore)
                bookModel.loadMore()
        }
        onVerticalOvershootChanged: {
            if (verticalOvershoot > 0 && bookModel.hasMore)
                bookModel.loadMore()
        }
        delegate: SavedBookCard {
            books: bookModel
            snack: messageBar
        }
    }

    LibrarySnackBar { id: messageBar }
}

import QtQuick
import QtQuick.Controls
import Qalmor

// My Library's first tab: every saved book, filtered and sorted by the query
// and the sort choice that My Library hands down.
Item {
    id: root
    objectName: "myBooksPage"
    // The page itself is no Tab stop: Tab goes on to its first card.
    activeFocusOnTab: false
    property string query
    property string sortChoice
    readonly property alias books: bookModel
    readonly property alias list: list

    MyBooksModel {
        id: bookModel
        query: root.query
        sortChoice: root.sortChoice
    }

    // Nothing saved yet says how books get here; only a search that leaves nothing says
    // "No results".
    readonly property bool firstStart: bookModel.emptyState === LibraryListState.NothingSaved && root.query.trim() === ""
    EmptyState {
        objectName: "myBooksEmpty"
        anchors.fill: parent
        visible: bookModel.emptyState !== LibraryListState.NotEmpty
        title: root.firstStart ? qsTrId("libraryEmpty") : qsTrId("noResults")
        subtitle: root.firstStart ? qsTrId("howToAddBooks") : qsTrId("noResultsHint")
        icon: root.firstStart ? "book" : "searchOff"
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
            id: savedCard
            books: bookModel
            snack: messageBar
            // A keyboard user who reaches the last card shown gets the next ones, as a scroll to
            // the end would.
            readonly property bool holdsFocus: {
                let item = Window.activeFocusItem
                while (item && item !== savedCard)
                    item = item.parent
                return item === savedCard
            }
            onHoldsFocusChanged: {
                if (holdsFocus && index === list.count - 1 && bookModel.hasMore)
                    bookModel.loadMore()
            }
        }
    }

    SnackBar { id: messageBar; objectName: "librarySnackBar"; textObjectName: "librarySnackText" }
}

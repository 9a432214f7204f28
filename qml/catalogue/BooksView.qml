import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The online books of one subcategory ("/books"): a search bar with the sort
// chips over the paged book list, each book with its download control.
Page {
    id: root
    objectName: "booksView"
    property var routeArgs: ({})
    readonly property alias booksState: booksState

    background: Rectangle { color: Theme.background }

    BooksViewState { id: booksState }

    // The page size follows the window's width when the screen starts.
    Component.onCompleted: Qt.callLater(() => booksState.start(root.routeArgs, root.Window.width))

    // F5 and Control+R reload the list shown (the desktop's pull to refresh).
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: root.visible
        onActivated: booksState.refresh()
    }

    header: FancyAppBar {
        title: booksState.title !== null && booksState.title !== undefined
               ? booksState.title : qsTrId("books")
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        SearchBarSmart {
            objectName: "booksSearchBar"
            Layout.fillWidth: true
            hint: qsTrId("searchInBooksHint")
            chips: booksState.chipLabels(qsTrId("sortNewest"))
            debounceMs: 300
            onChanged: text => booksState.searchChanged(text)
            onChipSelected: label => booksState.chipSelected(label, qsTrId("sortNewest"))
            onClear: booksState.searchCleared()
        }

        DownloadAllBar {
            Layout.fillWidth: true
            available: bookList.count > 0
            list: booksState.books
        }

        HandlingDataView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            statusRequest: booksState.statusRequest
            // Without a category there is nothing to ask again.
            showRetry: booksState.hasCategoryId
            onRetry: booksState.refresh()

            Item {
                anchors.fill: parent

                EmptyState {
                    anchors.fill: parent
                    visible: bookList.count === 0
                    title: qsTrId("noResults")
                    subtitle: qsTrId("noResultsHint")
                    icon: "searchOff"
                }

                BookListView {
                    id: bookList
                    objectName: "bookList"
                    anchors.fill: parent
                    visible: count > 0
                    model: BookStateModel { id: bookStates; source: booksState.books }
                    // One binding for the last row, so that it never disappears between two states.
                    showProgressRow: booksState.showProgressRow || booksState.laterPageFailed
                    pageFailed: booksState.laterPageFailed
                    onRetryRequested: booksState.retry()
                    progressMargin: 12
                    delegate: OnlineBookCard {
                        // A book kept on this computer opens from its saved copy.
                        onOpenRequested: row => {
                            const saved = bookStates.savedCopyArgs(row)
                            if (saved.path !== undefined)
                                Router.push("/pdf_local", saved)
                            else
                                Router.push("/pdf", BookActions.openArgs(booksState.books, row))
                        }
                        onDownloadRequested: row => BookActions.download(booksState.books, row)
                    }
                }

                PullRefresh {
                    flickable: bookList
                    refreshing: booksState.refreshing
                    onRefresh: booksState.refresh()
                }
            }
        }
    }
}

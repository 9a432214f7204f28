import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The search tab: one field searches the whole catalogue 350 ms after the
// last key; results page in near the end of the list. Its texts are fixed
// Arabic in every language.
Item {
    id: root
    objectName: "searchBook"
    property var routeArgs: ({})
    readonly property alias tabState: tabState
    readonly property SearchProvider provider: tabState.provider

    SearchBookState { id: tabState }

    // The field shows the query whose results are kept, so that field and results agree when
    // the tab is opened again.
    Component.onCompleted: box.field.text = root.provider.query

    // The shell puts the cursor here when the search is opened (Control+F, Control+3, the
    // app bar's magnifier).
    function focusField() {
        box.field.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    // Sends the query shown again from its first page (F5, Control+R, the status view's Retry).
    function reload() {
        if (box.text.trim().length > 0)
            root.provider.startLoad(box.text, true)
    }
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: root.visible
        onActivated: root.reload()
    }
    // The results with each book's download state and this visit's stars.
    BookStateModel { id: resultStates; source: root.provider.searchResults }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        SearchFieldBox {
            id: box
            objectName: "searchTabField"
            Layout.fillWidth: true
            hint: "البحث في الكتب"
            onEdited: text => tabState.textEdited(text)
            onClearRequested: {
                box.clear()
                tabState.clear()
            }
        }

        DownloadAllBar {
            Layout.fillWidth: true
            available: resultList.count > 0
            list: root.provider.searchResults
        }

        HandlingDataView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            statusRequest: root.provider.statusRequest
            showRetry: box.text.trim().length > 0
            onRetry: root.reload()

            Item {
                anchors.fill: parent

                EmptyState {
                    anchors.fill: parent
                    visible: resultList.count === 0
                    title: box.text.trim().length === 0 ? "ابدأ بالكتابة للبحث" : "لا توجد نتائج"
                    subtitle: ""
                    icon: box.text.trim().length === 0 ? "search" : "searchOff"
                }

                BookListView {
                    id: resultList
                    objectName: "resultList"
                    anchors.fill: parent
                    visible: count > 0
                    model: resultStates
                    // One binding for the last row, so that it never disappears between two states.
                    showProgressRow: root.provider.isLoadingMore || root.provider.laterPageFailed
                    pageFailed: root.provider.laterPageFailed
                    onRetryRequested: root.provider.retry()
                    progressMargin: 20
                    delegate: OnlineBookCard {
                        searchCard: true
                        onStarToggled: row => resultStates.toggleStar(row)
                        onOpenRequested: row => {
                            // A book kept on this computer opens from its saved copy.
                            const saved = resultStates.savedCopyArgs(row)
                            if (saved.path !== undefined) {
                                Router.push("/pdf_local", saved)
                                return
                            }
                            const args = BookActions.openArgs(root.provider.searchResults, row)
                            if (args.url !== undefined)
                                Router.push("/pdf", args)
                            else
                                snack.show("لا يوجد رابط PDF صالح")
                        }
                        onDownloadRequested: row => BookActions.download(root.provider.searchResults, row)
                    }
                }
            }
        }
    }

    SnackBar { id: snack }
}

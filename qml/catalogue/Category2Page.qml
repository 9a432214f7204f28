import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The subcategories of one online category ("/Category2Page").
Page {
    id: root
    objectName: "category2Page"
    property var routeArgs: ({})
    readonly property string categoryId: routeArgs.id !== undefined && routeArgs.id !== null
                                         ? String(routeArgs.id) : ""
    readonly property string categoryName: routeArgs.category !== undefined && routeArgs.category !== null
                                           ? String(routeArgs.category) : ""

    readonly property int status: Category2Provider.statusRequest
    readonly property bool nothingFound: Category2Provider.categories.count === 0
                                         && status === StatusRequest.Success

    background: Rectangle { color: Theme.background }
    header: FancyAppBar { title: root.categoryName }

    // Every opening asks for the first page.
    Component.onCompleted: Qt.callLater(() => Category2Provider.loadInitial(root.categoryId))

    // F5 and Control+R reload the list shown (the desktop's pull to refresh).
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: root.visible
        onActivated: Category2Provider.refresh(root.categoryId)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        SearchBarSmart {
            objectName: "category2SearchBar"
            Layout.fillWidth: true
            hint: qsTrId("searchInCategoryHint")
            chips: []
            debounceMs: 300
            onChanged: text => Category2Provider.onQueryChanged(text, root.categoryId)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            HandlingDataView {
                id: statusView
                anchors.fill: parent
                statusRequest: root.status
                showRetry: true
                onRetry: Category2Provider.refresh(root.categoryId)

                EmptyState {
                    objectName: "subcategoriesNoResults"
                    anchors.fill: parent
                    visible: root.nothingFound
                    title: qsTrId("noResults")
                    subtitle: qsTrId("noResultsHint")
                    icon: "searchOff"
                }

                BookListView {
                    id: subcategoryList
                    objectName: "subcategoryList"
                    anchors.fill: parent
                    visible: !root.nothingFound
                    model: Category2Provider.categories
                    // One binding for the last row, so that it never disappears between two states.
                    showProgressRow: Category2Provider.categories.showProgressRow
                    pageFailed: Category2Provider.laterPageFailed
                    onRetryRequested: Category2Provider.retry()
                    progressMargin: 12
                    delegate: CategoryCard {
                        required property int index
                        required property var model
                        objectName: "subcategoryCard_" + index
                        width: ListView.view.width
                        title: model.hasName ? model.name : qsTrId("category")
                        countLabel: qsTrId("numberOfBooks")
                        count: model.bookCount
                        onTap: Router.push("/books", CatalogueRoutes.booksArgs(model.record, root.categoryName))
                    }
                }
            }

            PullRefresh {
                id: pull
                flickable: activeFlickable(statusView, subcategoryList)
                onRefresh: {
                    refreshing = true
                    Category2Provider.refresh(root.categoryId)
                }
                Connections {
                    target: Category2Provider
                    function onRefreshFinished() { pull.refreshing = false }
                }
            }
        }
    }
}

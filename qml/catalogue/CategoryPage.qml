import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The catalogue tab: a search field over the paged list of categories.
Item {
    id: root
    objectName: "categoryPage"
    property var routeArgs: ({})

    readonly property int status: CategoryProvider.statusRequest
    readonly property bool failed: status === StatusRequest.Failure
    readonly property bool nothingFound: !failed && CategoryProvider.categories.count === 0
                                         && status === StatusRequest.Success

    // A fresh first page is shown as it is; otherwise it is requested.
    Component.onCompleted: Qt.callLater(() => CategoryProvider.loadInitial(false))

    // F5 and Control+R reload the list shown (the desktop's pull to refresh).
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: root.visible
        onActivated: CategoryProvider.refresh()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        SearchBarSmart {
            objectName: "categorySearchBar"
            Layout.fillWidth: true
            hint: qsTrId("searchInCategoryHint")
            chips: []
            debounceMs: 300
            onChanged: text => CategoryProvider.onQueryChanged(text)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                objectName: "categoriesFailed"
                anchors.fill: parent
                visible: root.failed
                title: qsTrId("failedToLoadCategories")
                subtitle: qsTrId("checkConnectionHint")
                icon: "cloudOff"
            }

            EmptyState {
                objectName: "categoriesNoResults"
                anchors.fill: parent
                visible: root.nothingFound
                title: qsTrId("noResults")
                subtitle: qsTrId("noResultsHint")
                icon: "searchOff"
            }

            HandlingDataView {
                id: statusView
                anchors.fill: parent
                visible: !root.failed && !root.nothingFound
                statusRequest: root.status
                showRetry: true
                onRetry: CategoryProvider.loadInitial(true)

                BookListView {
                    id: categoryList
                    objectName: "categoryList"
                    anchors.fill: parent
                    model: CategoryProvider.categories
                    // One binding for the last row, so that it never disappears between two states.
                    showProgressRow: CategoryProvider.categories.showProgressRow
                    pageFailed: CategoryProvider.laterPageFailed
                    onRetryRequested: CategoryProvider.retry()
                    progressMargin: 12
                    delegate: CategoryCard {
                        required property int index
                        required property var model
                        objectName: "categoryCard_" + index
                        width: ListView.view.width
                        title: model.hasName ? model.name : qsTrId("category")
                        countLabel: qsTrId("numberOfCategories")
                        count: model.subcategoryCount
                        secondLabel: qsTrId("numberOfBooks")
                        secondCount: model.bookCount
                        onTap: Router.push("/Category2Page", CatalogueRoutes.category2Args(model.record))
                    }
                }
            }

            PullRefresh {
                id: pull
                flickable: statusView.visible ? activeFlickable(statusView, categoryList) : null
                onRefresh: {
                    refreshing = true
                    CategoryProvider.refresh()
                }
                Connections {
                    target: CategoryProvider
                    function onRefreshFinished() { pull.refreshing = false }
                }
            }
        }
    }
}

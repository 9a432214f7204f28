import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// One feed of an OPDS catalogue: links open the next feed (openFeed), PDF books open in the
// online reader and download into My Library, books in other formats are listed but not
// offered. A search field searches the catalogue when the feed has a search link.
Item {
    id: root
    objectName: "opdsFeedView"
    property int catalogue: 0
    property string url: ""
    property string fallbackTitle: ""
    readonly property alias feed: feed
    readonly property string title: feed.title.length > 0 ? feed.title
                                  : fallbackTitle.length > 0 ? fallbackTitle : feed.catalogueName
    signal openFeed(var args)
    signal notOffered()

    OpdsFeedModel {
        id: feed
        catalogue: root.catalogue
        url: root.url
    }
    Component.onCompleted: feed.reload()

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        SearchBarSmart {
            objectName: "opdsSearchBar"
            Layout.fillWidth: true
            visible: feed.canSearch || feed.inSearchMode
            hint: qsTrId("catalogueSearchHint")
            debounceMs: 350
            onChanged: text => feed.search(text)
            onClear: feed.search("")
        }

        HandlingDataView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            statusRequest: feed.statusRequest
            showRetry: true
            onRetry: feed.reload()

            Item {
                anchors.fill: parent

                EmptyState {
                    anchors.fill: parent
                    visible: entryList.count === 0
                    title: qsTrId("noResults")
                    subtitle: ""
                    icon: "searchOff"
                }

                BookListView {
                    id: entryList
                    objectName: "opdsEntryList"
                    anchors.fill: parent
                    visible: count > 0
                    Accessible.name: root.title
                    model: BookStateModel { source: feed }
                    showProgressRow: feed.hasMore || feed.laterPageFailed
                    pageFailed: feed.laterPageFailed
                    onRetryRequested: feed.retry()
                    progressMargin: 12
                    delegate: OpdsEntryCard {
                        onOpenFeedRequested: row => root.openFeed(feed.feedArgs(row))
                        onOpenBookRequested: row => Router.push("/pdf", feed.readArgs(row))
                        onDownloadRequested: row => DownloadManager.downloadAndSave(feed.downloadArgs(row))
                        onNotOfferedTapped: root.notOffered()
                    }
                }
            }
        }
    }
}

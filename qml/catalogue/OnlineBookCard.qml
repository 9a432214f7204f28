import QtQuick
import QtQuick.Controls
import Qalmor

// One book of an online list (the book list and the search tab): the card with its download
// control. The per-book state comes from the roles of BookStateModel; the list decides what a
// tap and a download mean through the two signals.
BookCard {
    id: card
    required property int index
    required property string key
    required property string url
    required property bool hasTitle
    required property string titleLine
    required property string shownTitleLine
    required property string subtitleLine
    required property bool openable
    required property bool hasId
    required property bool saved
    required property bool downloading
    required property real progress
    required property string downloadState
    required property int retrySeconds
    required property bool starred
    // The search tab shows the per-visit star and the ring's fraction.
    property bool searchCard: false

    signal openRequested(int row)
    signal downloadRequested(int row)
    signal starToggled(int row)

    width: ListView.view ? ListView.view.width : implicitWidth
    title: (hasTitle ? "" : qsTrId("untitled")) + titleLine
    shownTitle: (hasTitle ? "" : qsTrId("untitled")) + shownTitleLine
    subtitle: subtitleLine
    showFavorite: searchCard
    isFavorite: searchCard && starred
    onToggleFavorite: card.starToggled(card.index)
    directAction: true
    actionName: qsTrId("downloadPdf")
    onTap: card.openRequested(card.index)
    actionWidget: Component {
        DownloadControl {
            url: card.openable ? card.url : ""
            bookTitle: card.title
            saved: card.saved
            downloading: card.downloading
            fraction: card.progress
            downloadState: card.downloadState
            retrySeconds: card.retrySeconds
            showFraction: card.searchCard
            downloadable: card.openable && card.hasId
            onDownloadRequested: card.downloadRequested(card.index)
            onFocusReleased: reason => card.focusCard(reason)
        }
    }
}

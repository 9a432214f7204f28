import QtQuick
import QtQuick.Controls
import Qalmor

// One entry of an OPDS feed: a link to a further feed (with a chevron), a PDF book (with its
// download control, opened in the online reader), or a book in another format (shown with its
// format, not offered).
BookCard {
    id: card
    required property int index
    required property string entryTitle
    required property string entrySubtitle
    required property bool isBook
    required property bool isPdf
    required property string format
    required property string url
    required property bool saved
    required property bool downloading
    required property real progress

    signal openFeedRequested(int row)
    signal openBookRequested(int row)
    signal downloadRequested(int row)
    signal notOfferedTapped()

    objectName: "opdsEntry" + index
    width: ListView.view ? ListView.view.width : implicitWidth
    title: entryTitle
    subtitle: {
        if (!isBook)
            return entrySubtitle
        const parts = [format]
        if (entrySubtitle.length > 0)
            parts.push(entrySubtitle)
        if (!isPdf)
            parts.push(qsTrId("onlyPdfBooks"))
        return parts.join(" • ")
    }
    directAction: true
    actionName: isBook ? qsTrId("downloadPdf") : qsTrId("catalogueOpenFeed")
    onAction: tap()
    onTap: {
        if (!isBook)
            card.openFeedRequested(index)
        else if (isPdf)
            card.openBookRequested(index)
        else
            card.notOfferedTapped()
    }
    actionWidget: !isBook ? chevron : isPdf ? download : formatOnly

    Component {
        id: chevron
        AppIcon {
            name: "chevronForward"
            size: 24
            color: Theme.dark ? "white" : "#495268"
            Accessible.ignored: true
        }
    }
    Component {
        id: formatOnly
        Label {
            text: card.format
            font.weight: Font.Bold
            color: Theme.dark ? "white" : "#495268"
        }
    }
    Component {
        id: download
        DownloadControl {
            url: card.url
            bookTitle: card.title
            saved: card.saved
            downloading: card.downloading
            fraction: card.progress
            downloadable: true
            onDownloadRequested: card.downloadRequested(card.index)
            onFocusReleased: reason => card.focusCard(reason)
        }
    }
}

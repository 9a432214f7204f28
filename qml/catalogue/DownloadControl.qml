import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qalmor

// The trailing control of an online book card, by the download manager's
// state: a done mark for a saved book; while the book's URL is listed, a ring
// with the percentage (or "Queued", "Retrying in 4 s…", "Paused"), a pause or
// continue button and a cancel cross; else a download button.
Item {
    id: root
    property string url
    // The search tab's ring shows the fraction; the book list's always turns.
    property bool showFraction: false
    // False for books without an id or an http(s) URL: nothing is downloaded.
    property bool downloadable: true
    property string bookTitle
    // The book's state, from the list's roles.
    property bool saved: false
    property bool downloading: false
    property real fraction: 0
    // "queued", "downloading", "retrying", "paused" ("" counts as downloading while downloading).
    property string downloadState: ""
    property int retrySeconds: 0
    signal downloadRequested()
    // The keyboard focus was on a part that has just gone and the new part has nothing to focus
    // (a finished download shows only the done mark): the card takes it, with this reason.
    signal focusReleased(int reason)

    readonly property bool dark: Theme.dark
    readonly property string percentText: Math.round(Math.max(0, Math.min(1, fraction)) * 100) + "%"
    readonly property bool paused: downloadState === "paused"
    readonly property string stateText: downloadState === "queued" ? qsTrId("downloadQueued")
                                      : downloadState === "retrying" ? qsTrId("downloadRetrying").arg(retrySeconds)
                                      : paused ? qsTrId("downloadPaused") + " " + percentText
                                      : percentText

    // One size in every state, that of the widest text, so that the star and the other parts of
    // the card keep their places when the state changes.
    // Measured in the label's own font, so that the longest text ("Retrying in 16 s…") fits.
    TextMetrics { id: widestPercent; text: "100%"; font.family: Theme.fontFamily; font.pixelSize: 12 }
    TextMetrics { id: queuedText; text: qsTrId("downloadQueued"); font.family: Theme.fontFamily; font.pixelSize: 12 }
    TextMetrics { id: retryingText; text: qsTrId("downloadRetrying").arg(16); font.family: Theme.fontFamily; font.pixelSize: 12 }
    TextMetrics { id: pausedText; text: qsTrId("downloadPaused") + " 100%"; font.family: Theme.fontFamily; font.pixelSize: 12 }
    readonly property real percentWidth: Math.ceil(Math.max(widestPercent.advanceWidth, queuedText.advanceWidth,
                                                            retryingText.advanceWidth, pausedText.advanceWidth)) + 2
    readonly property real cancelSize: 28
    implicitWidth: 4 + 22 + 6 + percentWidth + 4 + cancelSize * 2
    implicitHeight: cancelSize

    readonly property Component wantedContent: root.saved ? savedMark : (root.downloading ? progressRow : downloadButton)
    onWantedContentChanged: showWantedContent()
    Component.onCompleted: content.sourceComponent = wantedContent

    function holds(item, part) {
        for (let p = item; p; p = p.parent) {
            if (p === part)
                return true
        }
        return false
    }

    // Swapping the parts destroys the focused button: the focus moves on to the new part's
    // button (pause while downloading, download after a cancel) or back to the card, shown as
    // it was (with the ring after a key press, without after a click).
    function showWantedContent() {
        const focused = root.Window.activeFocusItem
        const hadFocus = content.item !== null && holds(focused, content.item)
        const reason = hadFocus && focused.visualFocus ? Qt.TabFocusReason : Qt.OtherFocusReason
        content.sourceComponent = wantedContent
        if (!hadFocus)
            return
        const next = content.item ? content.item.focusTarget : null
        if (next)
            next.forceActiveFocus(reason)
        else
            root.focusReleased(reason)
    }

    Loader {
        id: content
        anchors.fill: parent
    }

    Component {
        id: savedMark
        Item {
            readonly property Item focusTarget: null
            AppIcon {
                objectName: "savedMark"
                anchors.centerIn: parent
                name: "downloadDone"
                size: 24
                color: Theme.accent
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTrId("savedPrefix") + " " + root.bookTitle
            }
        }
    }

    // The ring and the percentage take the place of the download button; the cancel cross sits
    // at the end, away from where the download was pressed, so that a double click on the
    // download button does not cancel the download it has just started.
    Component {
        id: progressRow
        RowLayout {
            objectName: "downloadProgress"
            readonly property Item focusTarget: pauseButton
            spacing: 0
            Accessible.role: Accessible.ProgressBar
            Accessible.name: root.stateText
            Item { Layout.preferredWidth: 4 }
            ProgressRing {
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                strokeWidth: 2
                // A paused ring stands still at its fraction.
                indeterminate: !root.paused && (!root.showFraction || root.fraction === 0
                                                || root.downloadState === "queued" || root.downloadState === "retrying")
                value: root.fraction
                opacity: root.paused ? 0.5 : 1
            }
            Item { Layout.preferredWidth: 6 }
            Label {
                textFormat: Text.PlainText
                objectName: "percentLabel"
                Layout.preferredWidth: root.percentWidth
                horizontalAlignment: Text.AlignHCenter
                text: root.stateText
                // Never cut: where a card is narrower than the text, it takes a second line.
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.cardText
            }
            Item { Layout.fillWidth: true }
            CardIconButton {
                id: pauseButton
                objectName: root.paused ? "resumeDownloadButton" : "pauseDownloadButton"
                size: root.cancelSize
                dark: root.dark
                iconName: root.paused ? "play" : "pause"
                accessibleName: (root.paused ? qsTrId("resumeDownload") : qsTrId("pauseDownload")) + ": " + root.bookTitle
                onClicked: root.paused ? DownloadManager.resume(root.url) : DownloadManager.pause(root.url)
            }
            CardIconButton {
                objectName: "cancelDownloadButton"
                size: root.cancelSize
                dark: root.dark
                iconName: "close"
                accessibleName: qsTrId("cancel") + " " + root.stateText
                onClicked: DownloadManager.cancel(root.url)
            }
        }
    }

    Component {
        id: downloadButton
        Item {
            readonly property Item focusTarget: button
            AbstractButton {
                id: button
                objectName: "downloadButton"
                anchors.centerIn: parent
                width: root.cancelSize
                height: root.cancelSize
                Accessible.role: Accessible.Button
                Accessible.name: qsTrId("downloadPdf") + ": " + root.bookTitle
                focusPolicy: Qt.StrongFocus
                enabled: root.downloadable
                opacity: enabled ? 1 : 0.4
                onClicked: root.downloadRequested()
                background: Item {
                    FocusRing { shown: button.visualFocus; radius: width / 2 + 2 }
                }
                contentItem: Item {
                    AppIcon {
                        anchors.centerIn: parent
                        name: "download"
                        size: 24
                        color: Theme.cardText
                    }
                }
            }
        }
    }
}

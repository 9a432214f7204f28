import QtQuick
import QtQuick.Controls
import Qalmor

// One saved book in a personal-library list: the book card with its favourite
// star and a delete button that asks first. Enter opens the focused card,
// Delete asks to delete it. A book whose file has gone says so on the card; a
// tap then offers to download it again or to remove it from the library.
BookCard {
    id: card
    required property int index
    required property var model
    // The list's model (a SavedBooksModel) and the screen's message bar.
    property var books
    property var snack

    objectName: "savedBookCard_" + index
    width: ListView.view ? ListView.view.width : implicitWidth
    title: model.cardTitle
    shownTitle: model.shownCardTitle
    subtitle: model.fileMissing ? qsTrId("bookFileMissing") : model.cardSubtitle
    showFavorite: true
    isFavorite: model.isFavorite
    actionIcon: "deleteOutline"
    actionName: qsTrId("delete")
    directAction: false

    onToggleFavorite: books.toggleFavorite(index)
    onAction: {
        const messages = snack
        if (books.deleteBook(index))
            messages.show(qsTrId("bookDeleted"))
    }
    // The choice offered for a book whose file has gone, while open.
    property Dialog missingDialog: null
    onTap: {
        const messages = snack
        if (model.fileMissing) {
            if (!missingDialog) {
                missingDialog = missingComponent.createObject(Overlay.overlay)
                missingDialog.open()
            }
            return
        }
        const args = books.openBook(index)
        if (args.path !== undefined)
            Router.push("/pdf_local", args)
        else
            messages.show(qsTrId("fileMissingRecordRemoved"))
    }

    // Keys reach the card from its focused button; the star and the delete
    // button keep Enter for themselves.
    function cardHasFocus() {
        const focused = Window.activeFocusItem
        return focused !== null && focused.objectName === "bookCardButton"
    }
    Keys.onReturnPressed: event => { event.accepted = cardHasFocus(); if (event.accepted) card.tap() }
    Keys.onEnterPressed: event => { event.accepted = cardHasFocus(); if (event.accepted) card.tap() }
    Keys.onDeletePressed: card.runTrailingAction()

    Component {
        id: missingComponent
        Dialog {
            id: missing
            objectName: "missingFileDialog"
            anchors.centerIn: parent
            width: Math.min(parent ? parent.width - 48 : 440, 440)
            modal: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            title: qsTrId("fileNotFound")
            Column {
                width: parent ? parent.width : 0
                spacing: 8
                Label {
                    objectName: "missingFileQuestion"
                    width: parent.width
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: card.model.canDownloadAgain ? qsTrId("bookFileMissingQuestion") : qsTrId("bookFileMissingRemoveQuestion")
                }
                Label {
                    objectName: "missingFileTitle"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: card.title
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }
            footer: DialogButtonBox {
                Button {
                    id: keepButton
                    objectName: "keepRecordButton"
                    text: qsTrId("cancel")
                    flat: true
                    Accessible.name: text
                    FocusRing { shown: keepButton.visualFocus; radius: 6 }
                    onClicked: missing.close()
                }
                Button {
                    id: removeButton
                    objectName: "removeRecordButton"
                    text: qsTrId("removeFromLibrary")
                    flat: true
                    Accessible.name: text
                    FocusRing { shown: removeButton.visualFocus; radius: 6 }
                    onClicked: {
                        const messages = card.snack
                        missing.close()
                        if (card.books.deleteBook(card.index))
                            messages.show(qsTrId("bookDeleted"))
                    }
                }
                Button {
                    id: againButton
                    objectName: "downloadAgainButton"
                    visible: card.model.canDownloadAgain
                    text: qsTrId("downloadAgain")
                    highlighted: true
                    Accessible.name: text
                    FocusRing { shown: againButton.visualFocus; radius: 6 }
                    onClicked: {
                        const messages = card.snack
                        missing.close()
                        if (card.books.downloadAgain(card.index))
                            messages.show(qsTrId("downloadingAgain"))
                    }
                }
            }
            onOpened: (card.model.canDownloadAgain ? againButton : keepButton).forceActiveFocus(Qt.TabFocusReason)
            onClosed: {
                card.missingDialog = null
                destroy()
            }
        }
    }
}

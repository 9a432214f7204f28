import QtQuick
import QtQuick.Controls
import Qalmor

// One saved book in a personal-library list: the book card with its favourite
// star and a delete button that asks first. Enter opens the focused card,
// Delete asks to delete it.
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
    subtitle: model.cardSubtitle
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
    onTap: {
        const messages = snack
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
}

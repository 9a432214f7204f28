import QtQuick
import QtQuick.Controls
import Qalmor

// "Go to page": a number field pre-filled with the current page and the book's range under it;
// "Go" moves there when the text names a page of the book. A number outside the book keeps the
// dialog open and says which pages there are; other text closes it and nothing moves.
Dialog {
    id: dialog
    required property ReaderCore reader
    signal done()

    objectName: "goToPageDialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    title: qsTrId("goToPageTitle")
    width: 320

    function openFor(fromSheet) {
        if (!reader.navigation.canOpenGoToPage()) {
            done()
            return
        }
        field.text = String(reader.navigation.currentPage + 1)
        problem.text = ""
        open()
        field.forceActiveFocus()
        field.selectAll()
    }

    contentItem: Column {
        spacing: 6
        TextField {
            id: field
            objectName: "goToPageField"
            width: parent.width
            inputMethodHints: Qt.ImhDigitsOnly
            placeholderText: AppLocalizations.pageRangeHint(dialog.reader.navigation.pagesCount)
            Accessible.name: qsTrId("goToPageTitle")
            Accessible.description: range.text
            onAccepted: goButton.clicked()
            onTextEdited: problem.text = ""
        }
        Label {
            id: range
            objectName: "goToPageRange"
            width: parent.width
            text: AppLocalizations.pageRangeHint(dialog.reader.navigation.pagesCount)
            color: Theme.mutedText
            visible: problem.text === ""
        }
        Label {
            id: problem
            objectName: "goToPageProblem"
            width: parent.width
            visible: text !== ""
            wrapMode: Text.Wrap
            color: Theme.dark ? "#FF8A80" : "#C62828"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "goToPageCancel"
            text: qsTrId("cancelGoTo")
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            id: goButton
            objectName: "goToPageGo"
            text: qsTrId("go")
            flat: true
            onClicked: {
                if (PageNumberField.outsideBook(field.text, dialog.reader.navigation.pagesCount)) {
                    problem.text = PageNumberField.outsideBookMessage(dialog.reader.navigation.pagesCount)
                    field.forceActiveFocus()
                    field.selectAll()
                    return
                }
                dialog.reader.navigation.goToPage(field.text)
                dialog.close()
            }
        }
    }

    onClosed: done()
}

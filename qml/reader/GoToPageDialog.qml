import QtQuick
import QtQuick.Controls
import Qalmor

// "Go to page": a number field pre-filled with the current page; "Go" moves there when the text
// names a page of the book, anything else does nothing.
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
        open()
        field.forceActiveFocus()
        field.selectAll()
    }

    contentItem: TextField {
        id: field
        objectName: "goToPageField"
        inputMethodHints: Qt.ImhDigitsOnly
        placeholderText: AppLocalizations.pageRangeHint(dialog.reader.navigation.pagesCount)
        Accessible.name: qsTrId("goToPageTitle")
        onAccepted: goButton.clicked()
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
                dialog.reader.navigation.goToPage(field.text)
                dialog.close()
            }
        }
    }

    onClosed: done()
}

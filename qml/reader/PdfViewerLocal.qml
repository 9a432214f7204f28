import QtQuick
import Qalmor

// The local reader (route "/pdf_local"): a saved book read from its file.
ReaderScreen {
    id: screen
    objectName: "pdfViewerLocal"
    property var routeArgs: ({})
    reader: PdfViewerLocalState { routeArgs: screen.routeArgs }
}

import QtQuick
import Qalmor

// The online reader (route "/pdf"): a catalogue book fetched into a temporary copy.
ReaderScreen {
    id: screen
    objectName: "pdfViewerFromUrl"
    property var routeArgs: ({})
    reader: PdfViewerFromUrlState { routeArgs: screen.routeArgs }
}

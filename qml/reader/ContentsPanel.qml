import QtQuick
import QtQuick.Controls
import Qalmor

// The book's contents at the reading side of the pages: the outline, nested by depth; the
// entry of the page shown is marked; a click goes to the entry's page and place (Alt+Left comes
// back). A book without an outline says so.
Rectangle {
    id: panel
    required property ReaderCore reader
    readonly property ReaderContents contents: reader.contents

    objectName: "contentsPanel"
    color: Theme.background
    Accessible.role: Accessible.Pane
    Accessible.name: qsTrId("contents")

    signal entryChosen()

    onVisibleChanged: if (visible) contents.load()

    Rectangle {
        anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
        width: 1
        color: Theme.divider
    }

    Label {
        id: heading
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        text: qsTrId("contents")
        font.pixelSize: Theme.titleSize
        font.bold: true
        color: Theme.text
    }

    Label {
        objectName: "noOutline"
        visible: panel.contents.loaded && list.count === 0
        anchors { left: parent.left; right: parent.right; top: heading.bottom; margins: 12 }
        wrapMode: Text.Wrap
        text: qsTrId("noOutline")
        color: Theme.mutedText
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: panel.visible && !panel.contents.loaded
        visible: running
    }

    ListView {
        id: list
        objectName: "contentsList"
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; topMargin: 8 }
        clip: true
        model: panel.contents.entries
        currentIndex: panel.contents.currentEntry
        keyNavigationEnabled: true
        Accessible.role: Accessible.Tree
        Accessible.name: qsTrId("contents")
        delegate: ItemDelegate {
            id: row
            required property var modelData
            required property int index
            readonly property bool shown: index === panel.contents.currentEntry
            width: ListView.view.width
            leftPadding: 12 + 16 * modelData.level
            rightPadding: 12
            highlighted: shown
            Accessible.name: modelData.title + ", " + AppLocalizations.pageOf(modelData.page + 1, panel.reader.navigation.pagesCount)
            contentItem: Row {
                spacing: 8
                Label {
                    width: row.availableWidth - pageLabel.width - 8
                    text: row.modelData.title
                    elide: Text.ElideRight
                    font.bold: row.shown
                    color: row.shown ? Theme.accent : Theme.text
                }
                Label {
                    id: pageLabel
                    text: row.modelData.page + 1
                    color: Theme.mutedText
                }
            }
            onClicked: {
                panel.contents.open(index)
                panel.entryChosen()
            }
        }
    }
}

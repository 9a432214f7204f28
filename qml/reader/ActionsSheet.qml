import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qalmor

// The reader's actions as a bottom sheet: it opens at 0.4 of the window's height and its handle
// drags it up to 0.92 (dragging it far down closes it, as does a tap outside). The entries and
// their texts come from the reader state when the sheet opens.
Drawer {
    id: sheet
    required property ReaderCore reader
    signal goToPageChosen()
    signal saveCopyChosen()

    readonly property real openFraction: 0.4
    readonly property real maxFraction: 0.92
    property real fraction: openFraction
    property var entries: []

    objectName: "actionsSheet"
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: (parent ? parent.height : 0) * fraction
    modal: true
    interactive: opened
    dragMargin: 0

    function openSheet() {
        entries = reader.sheetEntries
        fraction = openFraction
        open()
    }

    function run(entry) {
        if (entry.action === "goToPage") {
            goToPageChosen()
        } else if (entry.action === "downloadPdf") {
            saveCopyChosen()
        } else {
            reader.activate(entry.action)
            close()
        }
    }

    background: Rectangle {
        color: sheet.Material.backgroundColor
        radius: 16
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 16; color: parent.color }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item { Layout.preferredHeight: 10 }
        Rectangle {
            objectName: "sheetHandle"
            Layout.alignment: Qt.AlignHCenter
            width: 40
            height: 4
            radius: 2
            color: Theme.divider
            Accessible.role: Accessible.Grip
            Accessible.name: "Drag handle"
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real startFraction: sheet.openFraction
                onActiveChanged: {
                    if (active) {
                        startFraction = sheet.fraction
                    } else if (sheet.fraction < sheet.openFraction * 0.6) {
                        sheet.close()
                    }
                }
                onTranslationChanged: {
                    const total = sheet.parent ? sheet.parent.height : 1
                    sheet.fraction = Math.max(0.1, Math.min(sheet.maxFraction, startFraction - translation.y / total))
                }
            }
            // A larger grip area than the visible handle.
            MouseArea { anchors.fill: parent; anchors.margins: -12; acceptedButtons: Qt.NoButton }
        }
        Item { Layout.preferredHeight: 6 }
        Label {
            textFormat: Text.PlainText
            objectName: "sheetTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: sheet.reader.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.titleSize
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignLeft
        }
        Item { Layout.preferredHeight: 6 }

        ListView {
            id: list
            objectName: "sheetEntries"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.entries
            boundsBehavior: Flickable.StopAtBounds
            delegate: Loader {
                required property var modelData
                required property int index
                width: list.width
                sourceComponent: modelData.kind === "divider" ? dividerRow
                               : modelData.kind === "gap" ? gapRow : entryRow
                property var entry: modelData
                property int entryIndex: index
            }
        }
    }

    Component {
        id: dividerRow
        Item {
            height: 20
            Rectangle { anchors.centerIn: parent; width: parent.width; height: 1; color: Theme.divider }
        }
    }
    Component {
        id: gapRow
        Item { height: 12 }
    }
    Component {
        id: entryRow
        ItemDelegate {
            objectName: "sheetEntry_" + entry.action
            width: parent ? parent.width : 0
            Accessible.name: entry.text
            Accessible.description: entry.subtitle
            contentItem: RowLayout {
                spacing: 16
                ReaderIcon { name: entry.icon; color: Theme.text; Layout.alignment: Qt.AlignVCenter }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: entry.text
                        color: Theme.text
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: entry.subtitle !== ""
                        text: entry.subtitle
                        color: Theme.mutedText
                        font.pixelSize: Theme.bodySmallSize
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                }
            }
            onClicked: sheet.run(entry)
        }
    }
}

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
    focus: true
    interactive: opened
    dragMargin: 0

    // Opens tall enough to show every entry (the toggles too) when the window allows it; the
    // entries' height is known once they are laid out, hence a binding until the user drags.
    readonly property real fitFraction: parent && parent.height > 0
        ? Math.min(maxFraction, (column.implicitHeight + headerHeight) / parent.height) : openFraction
    // The sheet was opened from a button in keyboard focus, and closed without running an
    // entry: the focus goes back to that button.
    property bool openedByKey: false
    property bool entryChosen: false
    function openSheet(byKey) {
        openedByKey = byKey === true
        entryChosen = false
        entries = reader.sheetEntries
        fraction = Qt.binding(() => Math.max(openFraction, fitFraction))
        open()
    }
    // Handle, title and their gaps above the entries.
    readonly property real headerHeight: 10 + 4 + 6 + sheetTitleLabel.implicitHeight + 6

    function run(entry) {
        entryChosen = true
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
            Accessible.name: qsTrId("sheetHandle")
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
            id: sheetTitleLabel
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

        Flickable {
            id: list
            objectName: "sheetEntries"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                width: list.width
                Repeater {
                    id: rows
                    model: sheet.entries
                    delegate: Loader {
                        required property var modelData
                        required property int index
                        width: column.width
                        sourceComponent: modelData.kind === "divider" ? dividerRow
                                       : modelData.kind === "gap" ? gapRow : entryRow
                        property var entry: modelData
                        property int entryIndex: index
                    }
                }
            }
        }
    }

    // The entries that take the keyboard, top to bottom.
    function entryItems() {
        const items = []
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row && row.item && row.item.focusPolicy !== undefined && row.entry.kind !== "divider" && row.entry.kind !== "gap")
                items.push(row.item)
        }
        return items
    }

    // Up and Down move between entries, as Tab and Shift+Tab do; the focus is always shown.
    function moveFocus(step) {
        const items = entryItems()
        if (items.length === 0)
            return
        let at = items.findIndex(item => item.activeFocus)
        at = at < 0 ? 0 : Math.max(0, Math.min(items.length - 1, at + step))
        items[at].forceActiveFocus(Qt.TabFocusReason)
        // Keep the focused entry in sight when the sheet is dragged small.
        const y = items[at].mapToItem(column, 0, 0).y
        if (y < list.contentY)
            list.contentY = y
        else if (y + items[at].height > list.contentY + list.height)
            list.contentY = y + items[at].height - list.height
    }

    onOpened: moveFocus(0)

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
            id: entryDelegate
            objectName: "sheetEntry_" + entry.action
            width: parent ? parent.width : 0
            topPadding: 6
            bottomPadding: 6
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.MenuItem
            Accessible.name: entry.text
            Accessible.description: entry.subtitle
            Keys.onDownPressed: sheet.moveFocus(1)
            Keys.onUpPressed: sheet.moveFocus(-1)
            FocusRing { shown: entryDelegate.activeFocus; radius: 4; gap: -2 }
            contentItem: RowLayout {
                spacing: 16
                AppIcon { name: entry.icon; color: Theme.text; Layout.alignment: Qt.AlignVCenter }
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

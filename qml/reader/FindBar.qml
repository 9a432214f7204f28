import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// Find in the book: the field (typing searches), "hit k of n" with the pages searched so far,
// previous and next, whole words, and close. Enter and F3 go to the next hit, Shift+Enter and
// Shift+F3 to the previous one; Escape closes the bar and its marks. The search is the reader's
// BookFinder; this bar only binds it.
Rectangle {
    id: bar
    required property ReaderCore reader
    readonly property BookFinder finder: reader.finder

    objectName: "findBar"
    visible: finder.open
    implicitHeight: 52
    color: Theme.background
    Accessible.role: Accessible.ToolBar
    Accessible.name: qsTrId("findInBook")

    function openBar() {
        finder.openBar()
        field.forceActiveFocus()
        field.selectAll()
    }
    function closeBar() {
        finder.closeBar()
        bar.closed()
    }
    signal closed()
    function step(event) {
        if (event.modifiers & Qt.ShiftModifier)
            finder.previous()
        else
            finder.next()
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: Theme.divider
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 4

        TextField {
            id: field
            objectName: "findField"
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            placeholderText: qsTrId("findPlaceholder")
            Accessible.name: qsTrId("findInBook")
            text: bar.finder.query
            onTextEdited: bar.finder.query = text
            Keys.onReturnPressed: (event) => bar.step(event)
            Keys.onEnterPressed: (event) => bar.step(event)
            Keys.onShortcutOverride: (event) => {
                if (event.key === Qt.Key_Escape)
                    event.accepted = true
            }
            Keys.onEscapePressed: bar.closeBar()
        }
        Label {
            objectName: "findStatus"
            Layout.fillWidth: true
            text: bar.finder.status
            color: Theme.mutedText
            elide: Text.ElideRight
            font.pixelSize: Theme.bodySmallSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        CheckBox {
            objectName: "findWholeWord"
            text: qsTrId("findWholeWords")
            checked: bar.finder.wholeWord
            onToggled: bar.finder.wholeWord = checked
            Accessible.name: text
        }
        ToolButton {
            objectName: "findPrevious"
            enabled: bar.finder.hitCount > 0
            Accessible.name: qsTrId("findPrevious")
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            contentItem: AppIcon { name: "up"; color: Theme.text; size: 20 }
            onClicked: bar.finder.previous()
        }
        ToolButton {
            objectName: "findNext"
            enabled: bar.finder.hitCount > 0
            Accessible.name: qsTrId("findNext")
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            contentItem: AppIcon { name: "down"; color: Theme.text; size: 20 }
            onClicked: bar.finder.next()
        }
        ToolButton {
            objectName: "findClose"
            Accessible.name: qsTrId("findClose")
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            contentItem: AppIcon { name: "close"; color: Theme.text; size: 20 }
            onClicked: bar.closeBar()
        }
    }
}

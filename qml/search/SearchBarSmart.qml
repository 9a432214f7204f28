import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qalmor

// The search field of the list screens: it reports its trimmed text once the
// user pauses typing for `debounceMs`, reports "" at once when cleared, and
// offers an optional row of single-choice chips.
ColumnLayout {
    id: root
    property string hint
    property var chips: []
    property int debounceMs: 300
    signal changed(string text)
    signal chipSelected(var label)
    signal clear()

    readonly property bool dark: Theme.dark
    readonly property alias text: box.text
    readonly property alias field: box.field

    spacing: 0

    function focusChip(i) {
        const chip = chipRepeater.itemAt(i)
        if (chip)
            chip.forceActiveFocus(Qt.TabFocusReason)
    }

    SearchBarDebounce {
        id: debounce
        debounceMs: root.debounceMs
        onReported: text => root.changed(text)
        onCleared: root.clear()
        onChipSelected: label => root.chipSelected(label)
    }

    SearchFieldBox {
        id: box
        Layout.fillWidth: true
        hint: root.hint
        onEdited: text => debounce.textEdited(text)
        onClearRequested: {
            box.clear()
            debounce.clear()
        }
    }

    Item {
        visible: root.chips.length > 0
        Layout.preferredHeight: 10
    }

    Flickable {
        visible: root.chips.length > 0
        Layout.fillWidth: true
        Layout.preferredHeight: 38
        contentWidth: chipRow.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: chipRow
            spacing: 8
            height: parent.height
            Repeater {
                id: chipRepeater
                model: root.chips
                AbstractButton {
                    id: chipButton
                    required property string modelData
                    readonly property bool selected: debounce.selectedChip === modelData
                    objectName: "chip_" + modelData
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData
                    implicitHeight: 34
                    implicitWidth: chipLabel.implicitWidth + 28
                    required property int index
                    // One Tab stop for the row: the selected chip (the first while none is);
                    // Left and Right walk the chips.
                    focusPolicy: selected || (index === 0 && root.chips.indexOf(debounce.selectedChip) < 0) ? Qt.StrongFocus : Qt.NoFocus
                    Keys.onLeftPressed: root.focusChip(index + (mirrored ? 1 : -1))
                    Keys.onRightPressed: root.focusChip(index + (mirrored ? -1 : 1))
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData
                    Accessible.checkable: true
                    Accessible.checked: selected
                    // A tap flips the chip; tapping the selected chip deselects it.
                    onClicked: debounce.chipToggled(modelData, !selected)
                    background: Rectangle {
                        radius: 10
                        color: chipButton.selected ? Qt.rgba(0.04, 0.52, 0.06, root.dark ? 0.28 : 0.14)
                                                   : Theme.surface
                        border.width: chipButton.visualFocus ? 2 : 1
                        border.color: chipButton.selected ? Theme.accent : Theme.fieldBorder
                    }
                    FocusRing { shown: chipButton.visualFocus; radius: 12; gap: 1 }
                    contentItem: Label {
                        textFormat: Text.PlainText
                        id: chipLabel
                        text: chipButton.text
                        font.pixelSize: 13
                        font.weight: chipButton.selected ? Font.Bold : Font.Medium
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.cardText
                    }
                }
            }
        }
    }
}

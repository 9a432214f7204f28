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

    readonly property bool dark: Material.theme === Material.Dark
    readonly property alias text: field.text
    readonly property alias field: field

    spacing: 0

    SearchBarDebounce {
        id: debounce
        debounceMs: root.debounceMs
        onReported: text => root.changed(text)
        onCleared: root.clear()
    }

    function clearField() {
        field.clear()
        debounce.clear()
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 48
        radius: 14
        color: root.dark ? "#171A22" : "white"
        border.color: root.dark ? "#2A2F3A" : "#E3E7F3"
        border.width: 1
        // A soft shadow below the box.
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: -4
            radius: parent.radius
            color: "black"
            opacity: root.dark ? 0.25 : 0.06
        }
        RowLayout {
            anchors.fill: parent
            spacing: 0
            Item { Layout.preferredWidth: 10 }
            Label {
                text: "\u{1F50D}"
                font.pixelSize: 18
                Layout.preferredWidth: 22
                horizontalAlignment: Text.AlignHCenter
                color: root.dark ? Qt.rgba(1, 1, 1, 0.7) : "#495268"
            }
            Item { Layout.preferredWidth: 8 }
            TextField {
                id: field
                objectName: "searchField"
                Layout.fillWidth: true
                placeholderText: root.hint
                Accessible.name: root.hint
                background: null
                topPadding: 6
                bottomPadding: 6
                leftPadding: 0
                rightPadding: 0
                font.pixelSize: 14
                inputMethodHints: Qt.ImhNoPredictiveText
                EnterKey.type: Qt.EnterKeySearch
                onTextEdited: debounce.textEdited(text)
            }
            ToolButton {
                objectName: "clearButton"
                visible: field.text.length > 0
                text: "\u2715"
                font.pixelSize: 18
                ToolTip.visible: hovered
                ToolTip.text: "مسح"
                Accessible.name: "مسح"
                onClicked: root.clearField()
            }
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
                model: root.chips
                Button {
                    required property string modelData
                    objectName: "chip_" + modelData
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData
                    readonly property bool selected: debounce.selectedChip === modelData
                    flat: !selected
                    highlighted: selected
                    Material.accent: "#0A8510"
                    font.weight: selected ? Font.Bold : Font.Medium
                    font.pixelSize: 13
                    topInset: 0
                    bottomInset: 0
                    implicitHeight: 34
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData
                    Accessible.checkable: true
                    Accessible.checked: selected
                    // A tap flips the chip; tapping the selected chip deselects it.
                    onClicked: debounce.chipToggled(modelData, !selected)
                }
            }
        }
    }

    Connections {
        target: debounce
        function onChipSelected(label) { root.chipSelected(label) }
    }
}

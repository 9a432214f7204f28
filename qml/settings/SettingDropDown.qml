import QtQuick
import QtQuick.Controls
import Qalmor

// The drop-down of a settings row: 180 x 40, rounded 30 px border, menu rounded 14 px.
// model: a list of {text, value}; the item whose value equals currentValue is shown.
ComboBox {
    id: box
    property var options: []
    property string selectedValue
    signal chosen(string value)

    implicitWidth: 180
    implicitHeight: 40
    leftPadding: 14
    rightPadding: 14
    model: options
    textRole: "text"
    valueRole: "value"
    currentIndex: {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].value === selectedValue)
                return i
        }
        return -1
    }
    onActivated: (index) => box.chosen(options[index].value)
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodyMediumSize
    Accessible.role: Accessible.ComboBox

    background: Rectangle {
        radius: 30
        color: "transparent"
        border.width: 1
        border.color: "#424242"
        FocusRing { shown: box.visualFocus; radius: 32 }
    }
    contentItem: Label {
        textFormat: Text.PlainText
        leftPadding: 0
        rightPadding: box.indicator.width
        text: box.displayText
        font: box.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }
    delegate: ItemDelegate {
        required property int index
        required property var modelData
        width: ListView.view ? ListView.view.width : box.width
        text: modelData.text
        font: box.font
        highlighted: box.highlightedIndex === index
        Accessible.name: modelData.text
        contentItem: Label {
            textFormat: Text.PlainText
            text: modelData.text
            font: box.font
            color: Theme.text
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }
    }
    popup.background: Rectangle {
        radius: 14
        color: Theme.popupBackground
        border.width: 1
        border.color: Theme.divider
    }
}

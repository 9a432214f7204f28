import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The theme row: "Theme" and a drop-down of System / Dark / Light.
RowLayout {
    id: row
    Label {
        textFormat: Text.PlainText
        id: label
        objectName: "themeLabel"
        Layout.fillWidth: true
        text: qsTrId("themeRow")
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodyLargeSize
        color: Theme.text
        horizontalAlignment: Text.AlignLeft
    }
    SettingDropDown {
        objectName: "themeDropDown"
        Accessible.name: label.text
        options: [
            { text: qsTrId("themeSystem"), value: "system" },
            { text: qsTrId("themeDark"), value: "dark" },
            { text: qsTrId("themeLight"), value: "light" }
        ]
        selectedValue: ThemeProviderVell.mode
        onChosen: (value) => ThemeProviderVell.setMode(value)
    }
}

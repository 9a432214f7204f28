import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The language row: "Language" and a drop-down of the three languages, each named in itself.
RowLayout {
    id: row
    Label {
        textFormat: Text.PlainText
        id: label
        objectName: "languageLabel"
        Layout.fillWidth: true
        text: qsTrId("language")
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodyLargeSize
        color: Theme.text
        horizontalAlignment: Text.AlignLeft
    }
    SettingDropDown {
        objectName: "languageDropDown"
        Accessible.name: label.text
        options: [
            { text: "English", value: "en" },
            { text: "العربية", value: "ar" },
            { text: "کوردی (سۆرانی)", value: "ur" }
        ]
        selectedValue: LocaleProvider.locale
        onChosen: (value) => LocaleProvider.setLocale(value)
    }
}

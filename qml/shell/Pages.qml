import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Qalmor

// The home route "/": the adaptive shell and nothing else.
Page {
    id: pages
    property var routeArgs: ({})
    background: null
    // Made before the window (ApplicationRoot): what it would inherit from the window it sets
    // itself, to the same values, so that joining the window changes nothing in it.
    LayoutMirroring.enabled: LocaleProvider.rightToLeft
    LayoutMirroring.childrenInherit: true
    locale: Qt.locale(LocaleProvider.locale)
    Material.theme: ThemeProviderVell.dark ? Material.Dark : Material.Light
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodyMediumSize
    // What a screen reader announces for the page: the tab shown.
    title: shell.labels[shell.index]
    AdaptiveShell {
        id: shell
        anchors.fill: parent
    }
}

import QtQuick
import QtQuick.Controls
import Qalmor

// The Books tab when an OPDS catalogue is chosen in Settings: the catalogue's first feed, and
// each further feed opened over it inside the tab (Back, Escape and Alt+Left go back a feed).
Page {
    id: root
    objectName: "opdsFeedPage"
    // catalogue: the row in OpdsCatalogues.
    property var routeArgs: ({})
    readonly property int catalogue: routeArgs.catalogue !== undefined ? routeArgs.catalogue : OpdsCatalogues.current
    readonly property alias feeds: feeds
    background: Rectangle { color: Theme.background }

    function back() {
        if (feeds.depth > 1)
            feeds.pop()
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: root.visible && feeds.currentItem !== null
        onActivated: feeds.currentItem.feed.reload()
    }
    Shortcut {
        sequences: ["Escape", "Alt+Left", StandardKey.Back]
        enabled: root.visible && feeds.depth > 1 && Router.depth <= 1
        onActivated: root.back()
    }

    header: ToolBar {
        id: bar
        objectName: "opdsAppBar"
        implicitHeight: 64
        Accessible.role: Accessible.TitleBar
        Accessible.name: titleLabel.text
        background: DiagonalGradientBox {
            startColor: Theme.gradientStart
            endColor: Theme.gradientEnd
        }
        ToolButton {
            id: backButton
            objectName: "opdsBackButton"
            visible: feeds.depth > 1
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: qsTranslate("QShortcut", "Back")
            contentItem: AppIcon { name: "back"; color: Theme.appBarForeground }
            onClicked: root.back()
            FocusRing { shown: backButton.visualFocus; radius: height / 2 }
        }
        Label {
            id: titleLabel
            objectName: "opdsTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * (backButton.width + 8))
            text: feeds.currentItem ? feeds.currentItem.title : ""
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.appBarTitleSize
            font.weight: Font.Bold
            color: Theme.appBarForeground
        }
    }

    Component {
        id: feedView
        OpdsFeedView {
            onOpenFeed: args => feeds.push(feedView, {catalogue: args.catalogue, url: args.url, fallbackTitle: args.title})
            onNotOffered: snack.show(qsTrId("onlyPdfBooks"))
        }
    }

    StackView {
        id: feeds
        objectName: "opdsFeeds"
        anchors.fill: parent
        Component.onCompleted: push(feedView, {catalogue: root.catalogue, url: ""})
    }

    SnackBar {
        id: snack
        objectName: "opdsSnackBar"
        textObjectName: "librarySnackText"
    }
}

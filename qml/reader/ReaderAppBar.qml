import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The reader's app bar: back, the book title (size 12, one line) and the "more" button that opens
// the actions sheet.
ToolBar {
    id: bar
    property string title
    // The reading tools are offered once the pages show.
    property bool toolsEnabled: false
    signal moreClicked()
    // Where the keys were before the actions sheet opened: back on its button, shown.
    function focusMoreButton() {
        moreButton.forceActiveFocus(Qt.TabFocusReason)
    }
    readonly property bool moreButtonHasKeyFocus: moreButton.visualFocus
    signal findClicked()
    signal contentsClicked()
    signal thumbnailsClicked()
    signal viewClicked(Item button)

    implicitHeight: 56
    Accessible.role: Accessible.TitleBar
    Accessible.name: title

    background: DiagonalGradientBox {
        startColor: Theme.gradientStart
        endColor: Theme.gradientEnd
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4

        ToolButton {
            id: backButton
            objectName: "readerBackButton"
            Accessible.name: qsTrId("readerBack")
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            contentItem: AppIcon { name: "back"; color: Theme.appBarForeground }
            FocusRing { shown: backButton.visualFocus; radius: height / 2; border.color: Theme.appBarForeground }
            onClicked: Router.pop()
        }
        Label {
            textFormat: Text.PlainText
            objectName: "readerTitle"
            Layout.fillWidth: true
            text: bar.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 12
            color: Theme.appBarForeground
            horizontalAlignment: Text.AlignLeft
        }
        ReaderToolButtons {
            bar: bar
        }
        ToolButton {
            objectName: "readerMoreButton"
            id: moreButton
            Accessible.name: qsTrId("moreActions")
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            contentItem: AppIcon { name: "more"; color: Theme.appBarForeground; filled: true }
            FocusRing { shown: moreButton.visualFocus; radius: height / 2; border.color: Theme.appBarForeground }
            onClicked: bar.moreClicked()
        }
    }
}

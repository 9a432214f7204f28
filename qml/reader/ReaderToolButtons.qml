import QtQuick
import QtQuick.Controls
import Qalmor

// The reading tools of the app bar: find in the book, contents, page thumbnails and the view
// menu (zoom mode, continue where I stopped). Keyboard focus shows a ring in the bar's text
// colour, which stands out on its gradient where the accent would not.
Row {
    id: tools
    required property var bar
    visible: bar.toolsEnabled
    spacing: 0

    ToolButton {
        id: findButton
        objectName: "readerFindButton"
        Accessible.name: qsTrId("findInBook")
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name + " (Ctrl+F)"
        contentItem: AppIcon { name: "search"; color: Theme.appBarForeground }
        FocusRing { shown: findButton.visualFocus; radius: height / 2; border.color: Theme.appBarForeground }
        onClicked: tools.bar.findClicked()
    }
    ToolButton {
        id: contentsButton
        objectName: "readerContentsButton"
        Accessible.name: qsTrId("contents")
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name + " (F9)"
        contentItem: AppIcon { name: "contents"; color: Theme.appBarForeground }
        FocusRing { shown: contentsButton.visualFocus; radius: height / 2; border.color: Theme.appBarForeground }
        onClicked: tools.bar.contentsClicked()
    }
    ToolButton {
        id: thumbnailsButton
        objectName: "readerThumbnailsButton"
        Accessible.name: qsTrId("thumbnails")
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        contentItem: AppIcon { name: "grid"; color: Theme.appBarForeground }
        FocusRing { shown: thumbnailsButton.visualFocus; radius: height / 2; border.color: Theme.appBarForeground }
        onClicked: tools.bar.thumbnailsClicked()
    }
    ToolButton {
        id: viewButton
        objectName: "readerViewButton"
        Accessible.name: qsTrId("viewOptions")
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        contentItem: AppIcon { name: "zoomView"; color: Theme.appBarForeground }
        FocusRing { shown: viewButton.visualFocus; radius: height / 2; border.color: Theme.appBarForeground }
        onClicked: tools.bar.viewClicked(viewButton)
    }
}

import QtQuick
import QtQuick.Controls
import Qalmor

// The app bar of screens pushed over the shell: back button, centred bold title, diagonal
// gradient (dark) or plain white (light).
ToolBar {
    id: bar
    property string title
    property bool showBack: Router.depth > 1

    implicitHeight: 64
    Accessible.role: Accessible.TitleBar
    Accessible.name: title

    background: DiagonalGradientBox {
        startColor: Theme.gradientStart
        endColor: Theme.gradientEnd
    }

    ToolButton {
        id: backButton
        objectName: "backButton"
        visible: bar.showBack
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        // The catalogue has no text for this button; it keeps the toolkit's own name of the
        // Back key, in the interface language where the toolkit has one.
        Accessible.name: qsTranslate("QShortcut", "Back")
        contentItem: AppIcon { name: "back"; color: Theme.appBarForeground }
        onClicked: Router.pop()
        BarToolTip { objectName: "backToolTip"; text: backButton.Accessible.name; towardsStart: false }
        FocusRing { shown: backButton.visualFocus; radius: height / 2 }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "fancyAppBarTitle"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * (backButton.width + 8))
        text: bar.title
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: Theme.appBarTitleSize
        font.weight: Font.Bold
        color: Theme.appBarForeground
    }
}

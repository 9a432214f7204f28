import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The centred message where a list is empty, failed to load or found nothing.
Item {
    id: root
    required property string title
    required property string subtitle
    required property string icon      // an AppIcon name, e.g. "cloudOff", "searchOff", "folderOpen"

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width)
        spacing: 0

        AppIcon {
            objectName: "emptyStateIcon"
            Layout.alignment: Qt.AlignHCenter
            name: root.icon
            size: 42
            color: Theme.emptyStateIcon
        }
        Item { implicitHeight: 10 }
        Label {
            textFormat: Text.PlainText
            objectName: "emptyStateTitle"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width
            text: root.title
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Theme.text
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Item { implicitHeight: 6 }
        Label {
            textFormat: Text.PlainText
            objectName: "emptyStateSubtitle"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width
            text: root.subtitle
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.mutedText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}

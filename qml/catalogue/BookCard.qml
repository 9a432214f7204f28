import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qalmor

// One book in any book list: two lines of text, an optional favourite star
// and a trailing button. The list decides what the texts, the star and the
// trailing action mean; with `directAction` false the trailing action first
// asks for confirmation of a delete.
Item {
    id: root
    property string title
    // What the title line shows: the title with outside texts in Unicode isolates, where the
    // list gives it that way.
    property string shownTitle: title
    property string subtitle
    property bool isFavorite: false
    property bool directAction: true
    property bool showFavorite: false
    property string actionIcon: ""
    property string actionName: ""
    property Component actionWidget: null
    signal tap()
    signal toggleFavorite()
    signal action()

    readonly property bool dark: Theme.dark
    // The open delete confirmation, if any.
    property Dialog confirmDialog: null

    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight

    function runTrailingAction() {
        if (root.directAction)
            root.action()
        else if (!root.confirmDialog) {
            root.confirmDialog = confirmComponent.createObject(Overlay.overlay)
            root.confirmDialog.open()
        }
    }

    // In a wide list the card keeps a readable width, centred.
    readonly property real readableWidth: ListView.view && ListView.view.readableWidth ? ListView.view.readableWidth : width
    readonly property real sideInset: Math.max(0, (width - readableWidth) / 2)

    AbstractButton {
        id: card
        objectName: "bookCardButton"
        anchors.fill: parent
        anchors.leftMargin: root.sideInset
        anchors.rightMargin: root.sideInset
        Accessible.role: Accessible.Button
        Accessible.name: root.title + ", " + root.subtitle
        focusPolicy: Qt.StrongFocus
        leftPadding: 16
        rightPadding: 16
        topPadding: 14
        bottomPadding: 14
        onClicked: root.tap()

        background: CardBackground {
            dark: root.dark
            pressed: card.pressed || card.visualFocus
            FocusRing { shown: card.visualFocus; radius: 22 }
        }

        contentItem: RowLayout {
            spacing: 0
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.shownTitle
                    font.weight: Font.Bold
                    font.pointSize: 11.5 * 0.75
                    lineHeight: 1.2
                    wrapMode: Text.Wrap
                    maximumLineCount: 5
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    color: root.dark ? "white" : "#0F172A"
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.subtitle
                    font.pointSize: 12.5 * 0.75
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    color: root.dark ? Qt.rgba(1, 1, 1, 0.7) : "#495268"
                }
            }
            Item { Layout.preferredWidth: 10 }
            AbstractButton {
                id: star
                objectName: "favoriteButton"
                padding: 8
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: root.isFavorite
                Accessible.name: qsTrId("favorite")
                focusPolicy: root.showFavorite ? Qt.StrongFocus : Qt.NoFocus
                onClicked: root.toggleFavorite()
                background: Rectangle {
                    radius: 14
                    color: root.isFavorite ? (root.dark ? "#2F3646" : "#EFF4FF") : "transparent"
                    Behavior on color { ColorAnimation { duration: 180 } }
                    FocusRing { shown: star.visualFocus; radius: 16 }
                }
                contentItem: AppIcon {
                    visible: root.showFavorite
                    name: "star"
                    size: 22
                    filled: root.isFavorite
                    color: root.isFavorite ? (root.dark ? "#FFD740" : "#FFA000")
                                           : (root.dark ? Qt.rgba(1, 1, 1, 0.7) : "#334155")
                }
                implicitWidth: root.showFavorite ? implicitContentWidth + 16 : 16
                implicitHeight: root.showFavorite ? implicitContentHeight + 16 : 16
            }
            Item { Layout.preferredWidth: 8 }
            AbstractButton {
                id: trailing
                objectName: "trailingButton"
                padding: 8
                Accessible.role: Accessible.Button
                Accessible.name: root.actionName
                // A widget in the slot (the download control) has buttons of its own to focus.
                focusPolicy: widgetLoader.active ? Qt.NoFocus : Qt.StrongFocus
                onClicked: root.runTrailingAction()
                background: Rectangle {
                    radius: 14
                    color: root.dark ? "#2F3646" : "#FEE2E2"
                    FocusRing { shown: trailing.visualFocus; radius: 16 }
                }
                contentItem: Item {
                    implicitWidth: widgetLoader.active ? widgetLoader.implicitWidth
                                                       : (iconLabel.visible ? iconLabel.implicitWidth : 0)
                    implicitHeight: widgetLoader.active ? widgetLoader.implicitHeight
                                                        : (iconLabel.visible ? iconLabel.implicitHeight : 0)
                    Loader {
                        id: widgetLoader
                        anchors.centerIn: parent
                        active: root.actionWidget !== null
                        sourceComponent: root.actionWidget
                    }
                    AppIcon {
                        id: iconLabel
                        anchors.centerIn: parent
                        visible: !widgetLoader.active && root.actionIcon !== ""
                        name: root.actionIcon
                        size: 22
                        color: root.dark ? "white" : "#B91C1C"
                    }
                }
            }
        }

    }

    // The delete confirmation, made when asked for: Cancel, Escape and a click
    // outside close it without an answer, and nothing is deleted.
    Component {
        id: confirmComponent
        Dialog {
            id: confirm
            objectName: "deleteConfirmation"
            anchors.centerIn: parent
            width: Math.min(parent ? parent.width - 48 : 420, 420)
            modal: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            title: qsTrId("deleteConfirmationTitle")
            Label {
                textFormat: Text.PlainText
                width: parent ? parent.width : 0
                text: qsTrId("deleteBookQuestion")
                wrapMode: Text.Wrap
            }
            footer: DialogButtonBox {
                Button {
                    objectName: "cancelButton"
                    text: qsTrId("cancel")
                    flat: true
                    Accessible.name: text
                    Material.foreground: root.dark ? "white" : "black"
                    onClicked: confirm.close()
                }
                Button {
                    objectName: "deleteButton"
                    text: qsTrId("delete")
                    highlighted: true
                    Accessible.name: text
                    Material.accent: Material.Red
                    Material.foreground: root.dark ? "white" : "black"
                    onClicked: {
                        confirm.close()
                        root.action()
                    }
                }
            }
            onClosed: {
                root.confirmDialog = null
                destroy()
            }
        }
    }
}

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

    // Puts the keyboard focus on the card `step` rows away, as Tab would (visibly); at either end
    // of the list the focus stays.
    function focusCard(reason) {
        card.forceActiveFocus(reason === undefined ? Qt.TabFocusReason : reason)
    }
    function focusNeighbour(step) {
        const view = ListView.view
        if (!view)
            return false
        const here = view.indexAt(root.x + root.width / 2, root.y + root.height / 2)
        const target = here + step
        if (here < 0 || target < 0 || target >= view.count)
            return true
        let next = view.itemAtIndex(target)
        if (!next) {
            view.positionViewAtIndex(target, ListView.Contain)
            next = view.itemAtIndex(target)
        }
        if (next && next.focusCard)
            next.focusCard()
        return true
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
        // Down and Up go card to card with the focus in sight (the list's own arrow keys would
        // move its current item and leave the focus on no control).
        Keys.onDownPressed: event => event.accepted = root.focusNeighbour(1)
        Keys.onUpPressed: event => event.accepted = root.focusNeighbour(-1)

        background: CardBackground {
            dark: root.dark
            pressed: card.pressed
            focused: card.visualFocus
            FocusRing { shown: card.visualFocus; radius: 22 }
        }

        contentItem: RowLayout {
            spacing: 0
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    objectName: "bookCardTitle"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: AppLocalizations.lineInDirection(root.shownTitle, LocaleProvider.rightToLeft)
                    font.weight: Font.Bold
                    font.pointSize: 11.5 * 0.75
                    lineHeight: 1.2
                    wrapMode: Text.Wrap
                    maximumLineCount: 5
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    color: Theme.cardText
                }
                Label {
                    objectName: "bookCardSubtitle"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.subtitle
                    font.pointSize: 12.5 * 0.75
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    color: Theme.cardSubtext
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
                    color: root.isFavorite ? Theme.selectedSoft : "transparent"
                    Behavior on color { ColorAnimation { duration: 180 } }
                    FocusRing { shown: star.visualFocus; radius: 16 }
                }
                contentItem: AppIcon {
                    visible: root.showFavorite
                    name: "star"
                    size: 22
                    filled: root.isFavorite
                    color: root.isFavorite ? Theme.starColor
                                           : Theme.controlTextSoft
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
                    color: Theme.dangerSoft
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
                        color: Theme.dangerIcon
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
            // The question, then the book it is about.
            Column {
                width: parent ? parent.width : 0
                spacing: 8
                Label {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: qsTrId("deleteBookQuestion")
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "deleteBookTitle"
                    width: parent.width
                    text: root.title
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }
            footer: DialogButtonBox {
                Button {
                    id: cancelButton
                    objectName: "cancelButton"
                    text: qsTrId("cancel")
                    flat: true
                    Accessible.name: text
                    FocusRing { shown: cancelButton.visualFocus; radius: 6 }
                    Material.foreground: Theme.strongText
                    onClicked: confirm.close()
                }
                Button {
                    id: deleteButton
                    objectName: "deleteButton"
                    text: qsTrId("delete")
                    highlighted: true
                    Accessible.name: text
                    // The accent ring would vanish against the red: a ring in the text colour.
                    FocusRing {
                        shown: deleteButton.visualFocus
                        radius: 6
                        border.color: Theme.strongText
                    }
                    Material.accent: Material.Red
                    Material.foreground: Theme.strongText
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

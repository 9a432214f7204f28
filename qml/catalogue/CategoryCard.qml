import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qalmor

// One category or subcategory: its name, a count line and an optional second
// count line, with a chevron towards the next screen.
AbstractButton {
    id: root
    property string title
    property string countLabel
    property int count: 0
    property var secondLabel: undefined
    property var secondCount: undefined
    signal tap()

    readonly property bool dark: Theme.dark
    readonly property bool hasSecondLine: (secondLabel !== undefined && secondLabel !== null)
                                          || (secondCount !== undefined && secondCount !== null)
    readonly property color mutedColor: Theme.cardSubtext
    readonly property string countText: countLabel + " " + count
    readonly property string secondText: hasSecondLine
        ? ((secondLabel ?? "") + " " + (secondCount ?? "")) : ""

    Accessible.role: Accessible.Button
    Accessible.name: hasSecondLine ? title + ", " + countText + ", " + secondText
                                   : title + ", " + countText
    focusPolicy: Qt.StrongFocus
    // In a wide list the card keeps a readable width, centred; the space beside it is not part
    // of the card (neither drawn nor clickable).
    readonly property real readableWidth: ListView.view && ListView.view.readableWidth ? ListView.view.readableWidth : width
    readonly property real sideInset: Math.max(0, (width - readableWidth) / 2)
    leftInset: sideInset
    rightInset: sideInset
    leftPadding: 16 + sideInset
    rightPadding: 16 + sideInset
    topPadding: 14
    bottomPadding: 14
    containmentMask: Item {
        x: root.sideInset
        width: root.width - 2 * root.sideInset
        height: root.height
    }
    onClicked: tap()

    // Down and Up go card to card with the focus in sight (the list's own arrow keys would move
    // its current item without showing where the focus is).
    function focusCard() {
        forceActiveFocus(Qt.TabFocusReason)
    }
    Keys.onDownPressed: event => event.accepted = focusNeighbour(1)
    Keys.onUpPressed: event => event.accepted = focusNeighbour(-1)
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

    background: CardBackground {
        dark: root.dark
        pressed: root.pressed
        focused: root.visualFocus
        FocusRing { shown: root.visualFocus; radius: 22 }
    }

    contentItem: RowLayout {
        spacing: 10
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.title
                font.weight: Font.Bold
                font.pointSize: 12.5 * 0.75
                lineHeight: 1.2
                maximumLineCount: 1
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                color: Theme.cardText
            }
            Item { Layout.preferredHeight: 10 }
            RowLayout {
                spacing: 6
                AppIcon { name: "books"; size: 16; color: root.mutedColor }
                Label {
                    textFormat: Text.PlainText
                    text: root.countText
                    font.pointSize: 11.5 * 0.75
                    color: root.mutedColor
                }
            }
            Item { Layout.preferredHeight: 6; visible: root.hasSecondLine }
            RowLayout {
                visible: root.hasSecondLine
                spacing: 6
                AppIcon { name: "book"; size: 16; color: root.mutedColor }
                Label {
                    textFormat: Text.PlainText
                    text: root.secondText
                    font.pointSize: 11.5 * 0.75
                    color: root.mutedColor
                }
            }
        }
        // A chevron towards the following screen: it points in the reading direction.
        AppIcon {
            objectName: "categoryChevron"
            name: "chevronForward"
            size: 22
            color: Theme.controlTextSoft
            Layout.alignment: Qt.AlignVCenter
        }
    }
}

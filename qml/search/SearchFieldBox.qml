import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// The rounded search field of the list screens: a search icon, the text
// field and, while there is text, a clear button (tooltip "مسح").
Rectangle {
    id: root
    property string hint
    readonly property alias text: field.text
    readonly property alias field: field
    signal edited(string text)
    signal clearRequested()

    readonly property bool dark: Theme.dark

    function clear() { field.clear() }

    implicitHeight: 48
    radius: 14
    color: Theme.surface
    border.color: Theme.fieldBorder
    border.width: 1

    FocusRing { shown: field.activeFocus; radius: root.radius + 2 }

    // A soft shadow below the box.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: parent.radius
        color: "black"
        opacity: root.dark ? 0.25 : 0.06
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Item { Layout.preferredWidth: 10 }
        AppIcon {
            name: "search"
            size: 22
            color: Theme.cardSubtext
        }
        Item { Layout.preferredWidth: 8 }
        TextField {
            id: field
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: root.hint
            Accessible.name: root.hint
            background: null
            topPadding: 6
            bottomPadding: 6
            leftPadding: 0
            rightPadding: 0
            font.pixelSize: 14
            color: Theme.cardText
            placeholderTextColor: root.dark ? Qt.rgba(1, 1, 1, 0.5) : "#8A94A6"
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeySearch
            onTextEdited: root.edited(text)
            // Escape first empties a field with text (as its clear button does); only an empty
            // field lets Escape go on to mean Back.
            Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape && field.text.length > 0
            Keys.onEscapePressed: event => {
                event.accepted = field.text.length > 0
                if (event.accepted)
                    root.clearRequested()
            }
        }
        ToolButton {
            objectName: "clearButton"
            visible: field.text.length > 0
            ToolTip.visible: hovered
            ToolTip.text: "مسح"
            Accessible.name: "مسح"
            contentItem: AppIcon {
                name: "close"
                size: 18
                color: Theme.cardSubtext
            }
            onClicked: root.clearRequested()
        }
        Item { Layout.preferredWidth: 4 }
    }
}

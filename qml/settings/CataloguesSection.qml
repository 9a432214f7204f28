import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qalmor

// "Catalogues": the program's own catalogue first, then the OPDS catalogues the user added. The
// one chosen is the one the Books tab shows. A catalogue is added by its address, with a user
// name and password where it asks for them; the password is never shown again.
SettingCard {
    id: section
    objectName: "cataloguesSection"

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                id: heading
                Layout.fillWidth: true
                text: qsTrId("catalogues")
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodyLargeSize
                color: Theme.text
                horizontalAlignment: Text.AlignLeft
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Button {
                objectName: "addCatalogueButton"
                text: qsTrId("catalogueAdd")
                Accessible.name: text
                onClicked: addDialog.open()
            }
        }

        ButtonGroup { id: choice }

        Repeater {
            objectName: "catalogueRows"
            model: OpdsCatalogues
            delegate: RowLayout {
                id: row
                required property int index
                required property string name
                required property string url
                required property string userName
                required property bool hasPassword
                required property bool isOwn
                required property bool needsPassword
                Layout.fillWidth: true
                spacing: 8
                RadioButton {
                    objectName: "catalogueChoice" + row.index
                    ButtonGroup.group: choice
                    checked: OpdsCatalogues.current === row.index
                    onToggled: if (checked) OpdsCatalogues.current = row.index
                    Accessible.name: nameLabel.text + (row.isOwn ? "" : ", " + row.url)
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        id: nameLabel
                        Layout.fillWidth: true
                        text: row.isOwn ? qsTrId("catalogueOwn") : row.name
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.bodyMediumSize
                        font.weight: Font.Bold
                        color: Theme.text
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: !row.isOwn
                        // The address, and who signs in (never the password).
                        text: row.url + (row.userName.length > 0 ? " • " + row.userName : "")
                              + (row.hasPassword ? " • " + qsTrId("catalogueHasPassword") : "")
                              + (row.needsPassword ? " • " + qsTrId("cataloguePasswordNeeded") : "")
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.bodyMediumSize - 2
                        color: Theme.cardSubtext
                        elide: Text.ElideMiddle
                        horizontalAlignment: Text.AlignLeft
                        // Addresses read left to right in every language.
                        textFormat: Text.PlainText
                    }
                }
                ToolButton {
                    objectName: "enterPassword" + row.index
                    visible: row.needsPassword
                    text: qsTrId("catalogueEnterPassword")
                    Accessible.name: qsTrId("catalogueEnterPassword") + " " + row.name
                    onClicked: passwordDialog.openFor(row.index, row.name)
                }
                ToolButton {
                    objectName: "removeCatalogue" + row.index
                    visible: !row.isOwn
                    text: qsTrId("catalogueRemove")
                    Accessible.name: qsTrId("catalogueRemove") + " " + row.name
                    onClicked: OpdsCatalogues.remove(row.index)
                }
            }
        }

        // Without a secret store a password lasts for this run only: the user is told so.
        Label {
            objectName: "passwordsForSessionOnly"
            Layout.fillWidth: true
            visible: OpdsCatalogues.passwordsForSessionOnly
            text: qsTrId("cataloguePasswordSessionOnly")
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodyMediumSize - 2
            color: Theme.mutedText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // The password of a listed catalogue, asked for again when it was kept for a past run only.
    Dialog {
        id: passwordDialog
        objectName: "cataloguePasswordDialog"
        property int row: -1
        function openFor(catalogueRow, name) {
            row = catalogueRow
            title = qsTrId("catalogueEnterPassword") + ": " + name
            open()
        }
        function trySave() {
            if (OpdsCatalogues.setPassword(row, newPasswordField.text))
                close()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 420, 420)
        modal: true
        onOpened: newPasswordField.forceActiveFocus()
        onClosed: newPasswordField.text = ""
        TextField {
            id: newPasswordField
            objectName: "catalogueNewPasswordField"
            width: parent ? parent.width : 0
            placeholderText: qsTrId("cataloguePassword")
            Accessible.name: placeholderText
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onAccepted: passwordDialog.trySave()
        }
        footer: DialogButtonBox {
            Button {
                objectName: "cataloguePasswordConfirm"
                text: qsTrId("cataloguePasswordConfirm")
                Accessible.name: text
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: passwordDialog.trySave()
            }
            Button {
                text: qsTrId("cancel")
                Accessible.name: text
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    Dialog {
        id: addDialog
        objectName: "addCatalogueDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 480, 480)
        modal: true
        title: qsTrId("catalogueAdd")
        property string refusal: ""
        onAboutToShow: {
            refusal = ""
            nameField.text = ""
            urlField.text = ""
            userField.text = ""
            passwordField.text = ""
        }
        onOpened: urlField.forceActiveFocus()
        onClosed: passwordField.text = ""
        // Adds the catalogue and closes; a refusal keeps the dialog open with its reason and
        // what was typed, so that it can be mended.
        function tryAdd() {
            const refused = OpdsCatalogues.add(nameField.text, urlField.text, userField.text, passwordField.text)
            if (refused.length > 0) {
                refusal = refused
                return
            }
            close()
        }

        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: 8
            TextField {
                id: urlField
                onAccepted: addDialog.tryAdd()
                objectName: "catalogueUrlField"
                Layout.fillWidth: true
                placeholderText: qsTrId("catalogueUrl")
                Accessible.name: placeholderText
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                horizontalAlignment: TextInput.AlignLeft
                LayoutMirroring.enabled: false
            }
            TextField {
                id: nameField
                onAccepted: addDialog.tryAdd()
                objectName: "catalogueNameField"
                Layout.fillWidth: true
                placeholderText: qsTrId("catalogueName")
                Accessible.name: placeholderText
            }
            TextField {
                id: userField
                onAccepted: addDialog.tryAdd()
                objectName: "catalogueUserField"
                Layout.fillWidth: true
                placeholderText: qsTrId("catalogueUserName")
                Accessible.name: placeholderText
                inputMethodHints: Qt.ImhNoAutoUppercase
            }
            TextField {
                id: passwordField
                onAccepted: addDialog.tryAdd()
                objectName: "cataloguePasswordField"
                Layout.fillWidth: true
                placeholderText: qsTrId("cataloguePassword")
                Accessible.name: placeholderText
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            }
            Label {
                objectName: "catalogueRefusal"
                Layout.fillWidth: true
                visible: addDialog.refusal.length > 0
                text: addDialog.refusal.length > 0 ? qsTrId(addDialog.refusal) : ""
                color: Theme.errorText
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }

        footer: DialogButtonBox {
            Button {
                objectName: "catalogueAddConfirm"
                text: qsTrId("catalogueAddConfirm")
                Accessible.name: text
                // Not the accept role: the box would close the dialog before the address is checked.
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: addDialog.tryAdd()
            }
            Button {
                text: qsTrId("cancel")
                Accessible.name: text
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}

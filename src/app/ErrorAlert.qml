import QtQuick
import QtQuick.Controls
import Moravik.App
import Moravik.SpaceMap
import Moravik.Theme

// Shown whenever the store holds an error text; dismissing it in any way clears the text.
Dialog {
    id: alert

    required property ScanStore store

    objectName: "errorAlert"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 40 : 420)
    // However long the text, the alert stays inside the window with "Aceptar" in view.
    height: Math.min(alert.implicitHeight, parent ? parent.height - 40 : alert.implicitHeight)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    title: "No se pudo completar la acción"

    function follow() {
        if (alert.store.errorMessage !== "")
            alert.open()
        else
            alert.close()
    }

    Component.onCompleted: follow()
    onClosed: alert.store.clearErrorMessage()

    Connections {
        target: alert.store
        function onErrorMessageChanged() {
            alert.follow()
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: alert.visible
        onActivated: alert.accept()
    }

    SpaceMapCaptions {
        id: texts
        store: alert.store
    }

    contentItem: ScrollView {
        objectName: "errorScroll"
        contentWidth: availableWidth
        clip: true

        PlainLabel {
            objectName: "errorText"
            width: parent.width
            text: texts.errorText
            maximumLineCount: 1000
        }
    }

    footer: Item {
        implicitHeight: accept.implicitHeight + 24
        PushButton {
            id: accept
            objectName: "errorAccept"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Aceptar"
            focus: true
            highlighted: true
            onClicked: alert.accept()
        }
    }
}

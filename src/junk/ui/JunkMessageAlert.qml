import QtQuick
import QtQuick.Controls
import Moravik.Junk
import Moravik.Theme

// The result of a confirmed cleaning: the message is the alert's title, "Aceptar" its one
// button. Dismissing it in any way clears the store's message.
Dialog {
    id: alert

    required property JunkStore store

    objectName: "messageAlert"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 40 : 420)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    title: alert.store.message

    function follow() {
        if (alert.store.hasMessage)
            alert.open()
        else
            alert.close()
    }

    Component.onCompleted: follow()
    onClosed: alert.store.clearMessage()

    Connections {
        target: alert.store
        function onMessageChanged() {
            alert.follow()
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: alert.visible
        onActivated: alert.accept()
    }

    header: PlainLabel {
        objectName: "messageTitle"
        text: alert.title
        maximumLineCount: 4
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.headline
        font.weight: Theme.headlineWeight
        topPadding: 20
        leftPadding: 20
        rightPadding: 20
        bottomPadding: 4
    }

    contentItem: Item {
        implicitHeight: 0
    }

    footer: Item {
        implicitHeight: accept.implicitHeight + 24
        PushButton {
            id: accept
            objectName: "messageAccept"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: "Aceptar"
            focus: true
            highlighted: true
            onClicked: alert.accept()
        }
    }
}

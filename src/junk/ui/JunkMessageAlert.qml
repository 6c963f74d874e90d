import QtQuick
import Moravik.Junk
import Moravik.Theme

// The result of a confirmed cleaning: the message is the alert's title, "Aceptar" its one
// button. Dismissing it in any way clears the store's message.
MessageAlert {
    id: alert

    required property JunkStore store

    objectName: "messageAlert"
    acceptObjectName: "messageAccept"
    acceptMargin: 14
    showing: alert.store.hasMessage
    onDismissed: alert.store.clearMessage()
    title: alert.store.message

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
}

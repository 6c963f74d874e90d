import QtQuick
import QtQuick.Controls
import Moravik.SpaceMap
import Moravik.Theme

// Shown whenever the store holds an error text; dismissing it in any way clears the text.
MessageAlert {
    id: alert

    required property ScanStore store

    objectName: "errorAlert"
    acceptObjectName: "errorAccept"
    showing: alert.store.errorMessage !== ""
    onDismissed: alert.store.clearErrorMessage()
    title: "No se pudo completar la acción"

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
}

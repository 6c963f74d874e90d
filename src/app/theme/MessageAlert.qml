import QtQuick
import QtQuick.Controls
import Moravik.Theme

// A modal alert with one "Aceptar" button (Return and Enter accept it), open exactly while its
// owner holds a message (`showing`). Dismissing it in any way emits `dismissed`, on which the
// owner clears the message. However long its content, it stays inside the window with the
// button in view.
Dialog {
    id: alert

    required property bool showing
    property alias acceptObjectName: accept.objectName
    property real acceptMargin: 12

    signal dismissed

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 40 : 420)
    height: Math.min(alert.implicitHeight, parent ? parent.height - 40 : alert.implicitHeight)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    function follow() {
        if (alert.showing)
            alert.open()
        else
            alert.close()
    }

    Component.onCompleted: follow()
    onShowingChanged: follow()
    onClosed: alert.dismissed()

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: alert.visible
        onActivated: alert.accept()
    }

    footer: Item {
        implicitHeight: accept.implicitHeight + 24
        PushButton {
            id: accept
            anchors.right: parent.right
            anchors.rightMargin: alert.acceptMargin
            anchors.verticalCenter: parent.verticalCenter
            text: "Aceptar"
            focus: true
            highlighted: true
            onClicked: alert.accept()
        }
    }
}

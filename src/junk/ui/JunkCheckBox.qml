import QtQuick
import QtQuick.Controls
import Moravik.Theme

// A row's check box: a real check box for keyboards and screen readers, drawn as the tinted
// symbol of the screen (a red filled square ticked, a grey outline not).
CheckBox {
    id: box

    readonly property string symbol: box.checked ? "checkmark.square.fill" : "square"
    readonly property color color: box.checked ? Theme.red : Theme.secondary

    padding: 0
    spacing: 0
    text: ""
    Accessible.role: Accessible.CheckBox
    // Qt writes these itself only while a screen reader is active; bound here they are right
    // from the start either way.
    Accessible.checkable: true
    Accessible.checked: box.checked
    // Enter as well as Space, as on every desktop.
    Keys.onReturnPressed: box.toggle()
    Keys.onEnterPressed: box.toggle()

    indicator: Icon {
        x: box.leftPadding
        y: box.topPadding + (box.availableHeight - height) / 2
        symbol: box.symbol
        color: box.down ? Theme.tint(box.color, 0.6) : box.color
    }
    contentItem: Item {}
    background: Rectangle {
        implicitWidth: box.indicator.width
        implicitHeight: box.indicator.height
        radius: 3
        color: "transparent"

        FocusRing {
            shown: box.visualFocus
            faceRadius: parent.radius
        }
    }
}

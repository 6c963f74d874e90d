import QtQuick
import QtQuick.Controls
import Moravik.Theme

// A borderless button whose whole face is one tinted symbol: the rows' check box and reveal.
AbstractButton {
    id: button

    required property string symbol
    property color color: Theme.primary
    property string tip: "" // the hover tooltip, if any

    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight
    hoverEnabled: true

    PlainToolTip {
        visible: button.tip !== "" && button.hovered
        delay: 600
        text: button.tip
    }

    contentItem: Icon {
        symbol: button.symbol
        color: button.down ? Theme.tint(button.color, 0.6) : button.color
    }
    background: Rectangle {
        radius: 3
        color: "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.tint(Theme.red, 0.6)
    }
}

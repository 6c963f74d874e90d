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
    // Enter as well as Space, as on every desktop.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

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

        FocusRing {
            shown: button.visualFocus
            faceRadius: parent.radius
        }
    }
}

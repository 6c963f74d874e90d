import QtQuick
import QtQuick.Controls
import Moravik.Theme

// The filled, red-tinted button of a screen's main action, light text on red.
Button {
    id: button

    property string symbol: ""
    property bool large: false

    Accessible.name: button.text
    icon.source: button.symbol ? Symbols.source(button.symbol) : ""
    // Disabled, it turns grey like any unavailable control: a faded red still reads as "press me".
    icon.color: button.enabled ? Theme.white : Theme.secondary
    icon.width: Theme.body
    icon.height: Theme.body
    font.pixelSize: button.large ? Theme.title3 : Theme.body
    font.weight: Font.Medium
    leftPadding: button.large ? 18 : 12
    rightPadding: button.large ? 18 : 12
    topPadding: button.large ? 9 : 5
    bottomPadding: button.large ? 9 : 5
    palette.buttonText: button.enabled ? Theme.white : Theme.secondary

    background: Rectangle {
        objectName: "buttonFace"
        implicitHeight: button.large ? 36 : 26
        radius: button.large ? 9 : 6
        color: !button.enabled ? Theme.tint(Theme.primary, 0.1)
                               : button.down ? Qt.darker(Theme.red, 1.15) : Theme.red
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.tint(Theme.primary, 0.6)
    }
}

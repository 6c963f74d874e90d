import QtQuick
import QtQuick.Controls
import Moravik.Theme

// The standard push button of every screen, with an optional symbol before its text: a rounded
// face tinted with the primary colour, the same size and corners as ProminentButton. Highlighted
// (an alert's default button), it is filled blue with white text.
Button {
    id: button

    property string symbol: ""
    property color textColor: Theme.primary
    readonly property color shownTextColor: !button.enabled ? Theme.disabledText
                                            : button.highlighted ? Theme.white : button.textColor

    Accessible.name: button.text
    icon.source: button.symbol ? Symbols.source(button.symbol) : ""
    icon.color: button.shownTextColor
    icon.width: Theme.body
    icon.height: Theme.body
    font.pixelSize: Theme.body
    font.weight: Font.Medium
    palette.buttonText: button.shownTextColor
    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5

    background: Rectangle {
        objectName: "buttonFace"
        implicitHeight: 26
        radius: 6
        color: button.highlighted ? (button.down ? Qt.darker(Theme.blue, 1.15) : Theme.blue)
                                  : Theme.tint(Theme.primary, !button.enabled ? 0.04
                                                              : button.down ? 0.16
                                                              : button.hovered ? 0.11 : 0.07)
        border.width: button.visualFocus ? 2 : 1
        border.color: button.visualFocus ? Theme.tint(Theme.blue, 0.8)
                                         : Theme.tint(Theme.primary, 0.1)
    }
}

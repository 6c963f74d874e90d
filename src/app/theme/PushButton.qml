import QtQuick
import QtQuick.Controls
import Moravik.Stores

// The standard push button, with an optional symbol before its text.
Button {
    id: button

    property string symbol: ""
    property color textColor: Theme.primary

    Accessible.name: button.text
    icon.source: button.symbol ? Symbols.source(button.symbol) : ""
    icon.color: button.textColor
    icon.width: Theme.body
    icon.height: Theme.body
    palette.buttonText: button.textColor
    topPadding: 5
    bottomPadding: 5
}

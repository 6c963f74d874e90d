import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Theme

// A screen button or a category row: icon, text, the row's full width, highlighted when current.
AbstractButton {
    id: button

    required property string symbol
    property bool isCurrent: false
    property color highlight: Theme.red
    property real highlightOpacity: 0.2

    Layout.fillWidth: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 8
    bottomPadding: 8
    focusPolicy: Qt.StrongFocus
    // The button's own checked state, not only the Accessible one: when a screen reader starts,
    // Qt copies the control's state over the Accessible properties, and the current screen and
    // category would read as unchecked until they changed.
    checkable: true
    checked: button.isCurrent
    Accessible.role: Accessible.Button
    Accessible.name: button.text
    Accessible.checkable: true
    Accessible.checked: button.isCurrent

    // A click toggles a checkable button; the store decides what is current.
    onToggled: button.checked = Qt.binding(() => button.isCurrent)

    contentItem: RowLayout {
        spacing: 8
        Icon {
            symbol: button.symbol
            color: Theme.primary
        }
        Label {
            text: button.text
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }

    background: Rectangle {
        radius: 8
        color: button.isCurrent ? Theme.tint(button.highlight, button.highlightOpacity)
                                : button.hovered ? Theme.tint(Theme.primary, 0.05) : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.tint(Theme.blue, 0.8)
    }
}

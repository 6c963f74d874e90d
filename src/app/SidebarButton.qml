import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Theme

// A screen button or a category row: icon, text, the row's full width, highlighted when current.
// One of several, so a radio button to screen readers: "Inicio, selected".
RadioButton {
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
    // The control's own checked state, not only the Accessible one: while a screen reader runs,
    // Qt reports a control by its own role and state, and a push button with an Accessible
    // "checked" was read as unchecked until the screen or category changed.
    checked: button.isCurrent
    autoExclusive: false
    Accessible.role: Accessible.RadioButton
    Accessible.name: button.text
    Accessible.checkable: true
    Accessible.checked: button.isCurrent

    // However the button got ticked (a click, a key, a screen reader's Toggle action, which
    // emits no click), it asks for its screen or category; the store decides what is current.
    onCheckedChanged: {
        if (button.checked === button.isCurrent)
            return
        if (button.checked)
            button.clicked()
        if (button.checked !== button.isCurrent)
            button.checked = Qt.binding(() => button.isCurrent)
    }

    // Enter as well as Space, as on every desktop.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    indicator: null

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

        FocusRing {
            shown: button.visualFocus
            faceRadius: parent.radius
        }
    }
}

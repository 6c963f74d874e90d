import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Theme

// One candidate: its check box, kind icon (orange when low-risk, red for a possible leftover),
// name over "kind · origin", size and the reveal button.
ItemDelegate {
    id: row

    required property int index
    required property string name
    required property string detail
    required property string sizeText
    required property string kindIcon
    required property bool isSafeForBulk
    required property bool isSelected
    required property string folder

    // The pointer is on the reveal button (an id inside contentItem would defer nothing).
    property bool overReveal: false

    signal toggleRequested
    signal revealRequested

    leftPadding: 10
    rightPadding: 10
    topPadding: 4 + 3
    bottomPadding: 4 + 3
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.ListItem
    Accessible.name: row.name
    Accessible.description: row.detail + ", " + row.folder + ", " + row.sizeText
    Accessible.selected: row.isSelected
    hoverEnabled: true

    // Where the entry is: two rows of one name (in ~/.config and in ~/.local/share) differ here.
    // Not over the reveal button, which has a tooltip of its own: one tooltip at a time.
    PlainToolTip {
        objectName: "folderTip"
        visible: row.hovered && !row.overReveal
        delay: 700
        text: row.folder
    }

    background: Rectangle {
        color: row.hovered ? Theme.tint(Theme.primary, 0.04) : "transparent"
    }

    contentItem: RowLayout {
        spacing: 12

        JunkCheckBox {
            objectName: "check"
            checked: row.isSelected
            Accessible.name: "Seleccionar " + row.name
            // However the box changed (a click, Space, a screen reader's Toggle action, which
            // emits no toggled signal), the store's selection decides.
            onCheckedChanged: {
                if (checked === row.isSelected)
                    return
                row.toggleRequested()
                if (checked !== row.isSelected)
                    checked = Qt.binding(() => row.isSelected)
            }
        }

        // The kind's symbol, centred in a 28-point-wide frame.
        Icon {
            objectName: "kind"
            Layout.preferredWidth: 28
            symbol: row.kindIcon
            color: row.isSafeForBulk ? Theme.orange : Theme.red
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                objectName: "name"
                text: row.name
                Layout.fillWidth: true
            }
            PlainLabel {
                objectName: "detail"
                text: row.detail
                font.pixelSize: Theme.caption
                color: Theme.secondary
                Layout.fillWidth: true
            }
        }

        Label {
            objectName: "size"
            text: row.sizeText
            font.pixelSize: Theme.caption
            color: Theme.red
        }

        JunkIconButton {
            objectName: "reveal"
            onHoveredChanged: row.overReveal = hovered
            symbol: "magnifyingglass"
            Accessible.role: Accessible.Button
            Accessible.name: "Mostrar en el gestor de archivos"
            tip: "Mostrar en el gestor de archivos"
            onClicked: row.revealRequested()
        }
    }
}

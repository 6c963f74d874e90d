import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Theme

// One of the junk screen's three tiles: a red icon, a small capital label over the value, on a
// faint red rounded card.
Rectangle {
    id: tile

    required property string label
    required property string value
    required property string icon

    radius: 12
    color: Theme.tint(Theme.red, 0.07)
    border.width: 1
    border.color: Theme.tint(Theme.red, 0.15)
    implicitWidth: row.implicitWidth + 2 * 14
    implicitHeight: row.implicitHeight + 2 * 14
    Accessible.role: Accessible.StaticText
    Accessible.name: tile.label
    Accessible.description: tile.value

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        spacing: Theme.spacing

        Icon {
            symbol: tile.icon
            color: Theme.red
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            Label {
                text: tile.label
                font.pixelSize: 9
                font.bold: true
                color: Theme.secondary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "value"
                text: tile.value
                font.pixelSize: Theme.title3
                font.bold: true
                color: Theme.primary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}

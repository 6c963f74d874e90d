import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Theme

// One metric tile: a tinted icon, a small capital label and the value.
Card {
    id: card

    required property string icon
    required property color color
    required property string label
    required property string value

    radius: 12
    fillOpacity: 0.055
    implicitHeight: row.implicitHeight + 26
    implicitWidth: row.implicitWidth + 26
    Accessible.role: Accessible.StaticText
    Accessible.name: card.label
    Accessible.description: card.value

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 13
        spacing: 12

        Rectangle {
            implicitWidth: 42
            implicitHeight: 42
            radius: 10
            color: Theme.tint(card.color, 0.14)
            Icon {
                anchors.centerIn: parent
                symbol: card.icon
                size: Theme.title2
                color: card.color
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Label {
                text: card.label
                font.pixelSize: 9
                font.bold: true
                color: Theme.secondary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "value"
                text: card.value
                font.pixelSize: Theme.title3
                font.bold: true
                color: Theme.primary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Theme

// One storage category of the legend: its symbol on a tint of its colour, its label and size.
Control {
    id: card

    // A map of HomeStore.categories: label, icon, sizeText.
    required property var item
    required property color color

    padding: 14
    Accessible.role: Accessible.StaticText
    Accessible.name: card.item.label
    Accessible.description: card.item.sizeText

    background: Card {
        radius: 12
        fillOpacity: 0.04
        outlineOpacity: 0.07
    }

    contentItem: RowLayout {
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 42
            Layout.preferredHeight: 42
            radius: 10
            color: Theme.tint(card.color, 0.12)
            Icon {
                objectName: "categoryIcon"
                anchors.centerIn: parent
                symbol: card.item.icon
                size: Theme.title2
                color: card.color
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Label {
                objectName: "categoryLabel"
                text: card.item.label
                font.pixelSize: Theme.caption
                color: Theme.secondary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "categorySize"
                text: card.item.sizeText
                font.pixelSize: Theme.title3
                font.bold: true
                color: Theme.primary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}

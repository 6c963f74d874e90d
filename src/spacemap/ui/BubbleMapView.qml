pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.SpaceMap
import Moravik.Theme

// The fourteen largest matching files as bubbles on a sunflower spiral; a click selects.
Card {
    id: card

    required property ScanStore store

    radius: 14
    fillOpacity: 0.035

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.margins: 14
            Layout.fillWidth: true
            spacing: Theme.spacing / 2
            Label {
                text: "Vista visual"
                font.pixelSize: Theme.headline
                font.weight: Theme.headlineWeight
            }
            Label {
                text: "Cuanto mayor la burbuja, más espacio ocupa"
                font.pixelSize: Theme.caption
                color: Theme.secondary
            }
        }

        Separator {
            Layout.fillWidth: true
        }

        Item {
            id: area
            objectName: "bubbleArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Bubbles past an edge are cut there. The clip is straight: a rounded one needs a layer
            // effect, which the software renderer does not draw.
            clip: true

            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Theme.tint(Theme.purple, 0.025)
            }

            ColumnLayout {
                objectName: "placeholder"
                anchors.centerIn: parent
                visible: bubbles.count === 0
                spacing: Theme.spacing
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    symbol: "circle.grid.cross"
                    size: Theme.largeTitle
                    color: Theme.secondary
                }
                Label {
                    objectName: "placeholderText"
                    Layout.alignment: Qt.AlignHCenter
                    text: card.store.isScanning ? "Calculando el mapa…" : "No hay archivos que mostrar"
                    color: Theme.secondary
                }
            }

            Repeater {
                objectName: "bubbles"
                model: BubbleLayoutModel {
                    id: bubbles
                    source: card.store.bubbles
                    areaWidth: area.width
                    areaHeight: area.height
                }
                delegate: Bubble {
                    id: bubble
                    onClicked: card.store.select(bubble.filteredIndex)
                }
            }
        }
    }
}

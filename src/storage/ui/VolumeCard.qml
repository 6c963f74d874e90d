import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Theme

// One mounted volume: its drive symbol, its name, used of total, the usage bar and what is left.
Control {
    id: card

    // A map of HomeStore.volumes: name, icon, usedText, availableText, fill (0..1).
    required property var volume

    padding: 16
    Accessible.role: Accessible.Grouping
    Accessible.name: card.volume.name

    background: Card {
        radius: 14
        fillOpacity: 0.045
        outlineOpacity: 0.08
    }

    contentItem: RowLayout {
        spacing: 16

        Rectangle {
            Layout.preferredWidth: 54
            Layout.preferredHeight: 54
            radius: 12
            color: Theme.tint(Theme.red, 0.1)
            Icon {
                objectName: "volumeIcon"
                anchors.centerIn: parent
                symbol: card.volume.icon
                size: 32
                color: Theme.red
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing
                PlainLabel {
                    objectName: "volumeName"
                    text: card.volume.name
                    font.pixelSize: Theme.headline
                    font.weight: Theme.headlineWeight
                    color: Theme.primary
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "volumeUsed"
                    text: card.volume.usedText
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                }
            }
            Rectangle {
                objectName: "volumeTrack"
                Layout.fillWidth: true
                Layout.preferredHeight: 10
                radius: 5
                color: Theme.tint(Theme.primary, 0.08)
                Rectangle {
                    objectName: "volumeFill"
                    width: parent.width * card.volume.fill
                    height: parent.height
                    radius: 5
                    // Across the filled part only, the same for every volume.
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop {
                            position: 0
                            color: Theme.red
                        }
                        GradientStop {
                            position: 1
                            color: Theme.orange
                        }
                    }
                }
            }
            Label {
                objectName: "volumeAvailable"
                text: card.volume.availableText
                font.pixelSize: Theme.caption
                color: Theme.secondary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}

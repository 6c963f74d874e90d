import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Theme

// What the user's Trash holds, and that the disk gets it back only when the Trash is emptied.
Control {
    id: card

    // HomeStore.trash: title, icon, sizeText, note, leftOut, description, measuringText,
    // isMeasuring, isKnown.
    required property var trash

    padding: 16
    Accessible.role: Accessible.Grouping
    Accessible.name: card.trash.title
    Accessible.description: card.trash.description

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
            Layout.alignment: Qt.AlignTop
            radius: 12
            color: Theme.tint(Theme.gray, 0.12)
            Icon {
                objectName: "trashIcon"
                anchors.centerIn: parent
                symbol: card.trash.icon
                size: 28
                color: Theme.gray
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing
                Label {
                    objectName: "trashTitle"
                    text: card.trash.title
                    font.pixelSize: Theme.headline
                    font.weight: Theme.headlineWeight
                    color: Theme.primary
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "trashSize"
                    text: card.trash.isKnown || !card.trash.isMeasuring ? card.trash.sizeText
                                                                        : card.trash.measuringText
                    font.pixelSize: card.trash.isKnown ? Theme.title3 : Theme.caption
                    font.bold: card.trash.isKnown
                    color: card.trash.isKnown ? Theme.primary : Theme.secondary
                }
            }
            Label {
                objectName: "trashNote"
                text: card.trash.note
                font.pixelSize: Theme.caption
                color: Theme.secondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            // Names volumes by their labels: text from the system.
            PlainLabel {
                objectName: "trashLeftOut"
                visible: text.length > 0
                text: card.trash.leftOut
                maximumLineCount: 4
                font.pixelSize: Theme.caption
                color: Theme.secondary
                Layout.fillWidth: true
            }
        }
    }
}

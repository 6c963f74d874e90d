import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Theme

// One row of the largest-files list: rank, category tile, name over folder, size.
ItemDelegate {
    id: row

    required property int rank
    required property string name
    required property var model
    required property string sizeText
    required property int filteredIndex
    required property bool isSelected
    required property string category
    required property string names // "3 nombres", or empty for a file with one name
    // The list has the keyboard and this is its current row: drawn with a focus ring.
    readonly property bool showsFocus: row.ListView.isCurrentItem && row.ListView.view !== null
                                       && row.ListView.view.activeFocus

    highlighted: row.isSelected
    leftPadding: 8
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.ListItem
    Accessible.name: row.name
    Accessible.description: row.category + ", " + row.sizeText
                            + (row.names.length > 0 ? ", " + row.names : "")
    Accessible.selected: row.isSelected

    background: Rectangle {
        x: 6
        width: row.width - 12
        height: row.height
        radius: 6
        color: row.highlighted ? Theme.tint(Theme.blue, 0.22)
                               : row.hovered ? Theme.tint(Theme.primary, 0.04) : "transparent"
        border.width: row.showsFocus ? 2 : 0
        border.color: Theme.tint(Theme.blue, 0.8)
    }

    contentItem: RowLayout {
        spacing: 10
        Label {
            text: row.rank
            Layout.preferredWidth: 24
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.caption2
            color: Theme.secondary
        }
        Rectangle {
            implicitWidth: 28
            implicitHeight: 28
            radius: 7
            color: Theme.tint(Theme.teal, 0.12)
            Icon {
                anchors.centerIn: parent
                symbol: row.model.icon
                color: Theme.teal
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                objectName: "rowName"
                text: row.name
                Layout.fillWidth: true
            }
            PlainLabel {
                objectName: "rowFolder"
                text: row.names.length > 0 ? row.model.parent + " · " + row.names
                                           : row.model.parent
                font.pixelSize: Theme.caption2
                color: Theme.secondary
                maximumLineCount: 2
                Layout.fillWidth: true
            }
        }
        Label {
            text: row.sizeText
            font.pixelSize: Theme.caption
            color: Theme.teal
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Theme

// One row of the folder view: symbol, name over its detail, share of the open folder, size.
ItemDelegate {
    id: row

    required property int index
    required property string name
    required property string sizeText
    required property string shareText
    required property string detail
    required property string symbol
    required property string accessibleText
    required property bool isFolder
    required property bool unreadable
    required property bool isSelected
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
    Accessible.description: row.accessibleText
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
        Rectangle {
            implicitWidth: 28
            implicitHeight: 28
            radius: 7
            color: Theme.tint(row.isFolder ? Theme.blue : Theme.teal, 0.12)
            Icon {
                anchors.centerIn: parent
                symbol: row.symbol
                color: row.isFolder ? Theme.blue : Theme.teal
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                objectName: "folderRowName"
                text: row.name
                Layout.fillWidth: true
            }
            PlainLabel {
                objectName: "folderRowDetail"
                visible: text.length > 0
                text: row.detail
                font.pixelSize: Theme.caption2
                color: row.unreadable ? Theme.red : Theme.secondary
                Layout.fillWidth: true
            }
        }
        Label {
            text: row.shareText
            font.pixelSize: Theme.caption2
            color: Theme.secondary
        }
        Label {
            text: row.sizeText
            font.pixelSize: Theme.caption
            color: row.isFolder ? Theme.blue : Theme.teal
        }
    }
}

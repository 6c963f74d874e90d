import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A menu command with its keyboard shortcut at the trailing edge, faded when unavailable.
MenuItem {
    id: item

    readonly property string shortcutText: item.action && item.action.shortcut
                                           ? item.action.shortcut.toString() : ""
    readonly property color textColor: !item.enabled ? Theme.disabledText
                                       : item.highlighted ? Theme.white : Theme.primary

    contentItem: RowLayout {
        spacing: 24
        Label {
            objectName: "commandText"
            text: item.text
            font: item.font
            color: item.textColor
            Layout.fillWidth: true
        }
        Label {
            objectName: "shortcutText"
            visible: item.shortcutText !== ""
            text: item.shortcutText
            font: item.font
            color: !item.enabled ? Theme.disabledText
                                 : item.highlighted ? Theme.white : Theme.secondary
        }
    }
    background: Rectangle {
        implicitWidth: 220
        implicitHeight: 24
        radius: 4
        color: Theme.blue
        visible: item.enabled && (item.down || item.highlighted)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.SpaceMap
import Moravik.Theme

// The largest matching files (at most 1000 rows, ranked), and the selected file's actions.
Card {
    id: card

    required property ScanStore store

    SpaceMapCaptions {
        id: texts
        store: card.store
    }

    radius: 14
    fillOpacity: 0.045

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.margins: 14
            spacing: Theme.spacing
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing / 2
                Label {
                    text: "Archivos más grandes"
                    font.pixelSize: Theme.headline
                    font.weight: Theme.headlineWeight
                }
                Label {
                    text: "Ordenados por espacio ocupado"
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                }
            }
            Rectangle {
                implicitWidth: badge.implicitWidth + 18
                implicitHeight: badge.implicitHeight + 8
                radius: height / 2
                color: Theme.tint(Theme.primary, 0.08)
                Label {
                    id: badge
                    objectName: "badge"
                    anchors.centerIn: parent
                    text: card.store.filteredCountText
                    font.pixelSize: Theme.caption
                    Accessible.role: Accessible.StaticText
                    Accessible.name: badge.text
                    Accessible.description: "Archivos que coinciden con la categoría y la búsqueda"
                }
            }
        }

        Separator {
            Layout.fillWidth: true
        }

        ListView {
            id: list
            objectName: "rows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: card.store.largestFiles
            currentIndex: card.store.selectedRow
            keyNavigationEnabled: false
            activeFocusOnTab: true
            boundsBehavior: Flickable.StopAtBounds
            topMargin: 6
            bottomMargin: 6
            highlightMoveDuration: 0
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: "Archivos más grandes"

            Keys.onUpPressed: card.store.select(Math.max(0, list.currentIndex - 1))
            Keys.onDownPressed: card.store.select(Math.min(list.count - 1, list.currentIndex + 1))

            // With no current row, the keyboard's ring goes round the whole list.
            Rectangle {
                objectName: "listFocusRing"
                parent: list
                anchors.fill: parent
                anchors.margins: 2
                radius: 6
                color: "transparent"
                visible: list.activeFocus && list.currentIndex < 0
                border.width: 2
                border.color: Theme.tint(Theme.blue, 0.8)
            }

            delegate: FileRow {
                id: fileRow
                width: ListView.view.width
                onClicked: {
                    card.store.select(fileRow.filteredIndex)
                    list.forceActiveFocus()
                }
            }
        }

        Separator {
            Layout.fillWidth: true
        }

        RowLayout {
            objectName: "detailBar"
            Layout.margins: 12
            Layout.fillWidth: true
            spacing: Theme.spacing

            PlainLabel {
                objectName: "detailName"
                Layout.fillWidth: true
                text: card.store.hasSelection ? texts.selectedName : "Selecciona un archivo"
                color: card.store.hasSelection ? Theme.primary : Theme.secondary
                font.pixelSize: Theme.caption
            }
            // An imported file may not be this machine's: the actions wait for the check and
            // say why they cannot act.
            Item {
                id: actions
                readonly property string blocked: card.store.selectedActionsBlocked
                visible: card.store.hasSelection
                implicitWidth: actionRow.implicitWidth
                implicitHeight: actionRow.implicitHeight

                HoverHandler {
                    id: actionsHover
                }
                PlainToolTip {
                    objectName: "actionsBlockedTip"
                    visible: actionsHover.hovered && actions.blocked !== ""
                    text: actions.blocked
                }
                RowLayout {
                    id: actionRow
                    anchors.fill: parent
                    spacing: Theme.spacing
                    PushButton {
                        objectName: "reveal"
                        text: "Mostrar"
                        enabled: actions.blocked === ""
                        Accessible.description: actions.blocked
                        font.pixelSize: Theme.caption
                        onClicked: card.store.revealSelected()
                    }
                    PushButton {
                        objectName: "trash"
                        text: "A la papelera"
                        enabled: actions.blocked === ""
                        Accessible.description: actions.blocked
                        textColor: Theme.red
                        font.pixelSize: Theme.caption
                        onClicked: card.store.moveSelectedToTrash()
                    }
                }
            }
        }
    }
}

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

    // Gives the keyboard to the list (after the welcome panel's button, which goes away).
    function focusRows() {
        list.forceActiveFocus(Qt.OtherFocusReason)
    }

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

            // The selected row stays in view, however it was chosen (a key, a bubble).
            // The selected row stays in view, however it was chosen (a key, a bubble); at either
            // end with the list's margin too, which Qt's positioning leaves out.
            onCurrentIndexChanged: list.showCurrent()
            function showCurrent() {
                if (list.currentIndex < 0)
                    return
                list.positionViewAtIndex(list.currentIndex, ListView.Contain)
                if (list.currentIndex === 0)
                    list.contentY = list.originY - list.topMargin
                else if (list.currentIndex === list.count - 1)
                    list.contentY = Math.max(list.originY - list.topMargin,
                                             list.originY + list.contentHeight
                                             + list.bottomMargin - list.height)
            }

            // The rows that fit in the view: how far PageUp and PageDown go.
            function pageRows(): int {
                const rowHeight = list.count > 0 ? list.contentHeight / list.count : 0
                const shown = list.height - list.topMargin - list.bottomMargin
                return rowHeight > 0 ? Math.max(1, Math.floor(shown / rowHeight)) : 1
            }
            function selectFrom(step: int) {
                if (list.count > 0)
                    card.store.select(Math.max(0, Math.min(list.count - 1,
                                                           list.currentIndex + step)))
            }

            Keys.onUpPressed: list.selectFrom(-1)
            Keys.onDownPressed: list.selectFrom(1)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_PageDown)
                    list.selectFrom(list.pageRows())
                else if (event.key === Qt.Key_PageUp)
                    list.selectFrom(-list.pageRows())
                else if (event.key === Qt.Key_Home)
                    list.selectFrom(-list.count)
                else if (event.key === Qt.Key_End)
                    list.selectFrom(list.count)
                else
                    return
                event.accepted = true
            }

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
            // As tall without a selection as with its buttons, so the list above keeps its
            // height (and its selected row in view) when the first file is selected.
            Layout.minimumHeight: revealButton.implicitHeight
            spacing: Theme.spacing

            PlainLabel {
                objectName: "detailName"
                Layout.fillWidth: true
                text: card.store.hasSelection ? texts.selectedName : "Selecciona un archivo"
                color: card.store.hasSelection ? Theme.primary : Theme.secondary
                font.pixelSize: Theme.caption
            }
            PushButton {
                id: revealButton
                objectName: "reveal"
                visible: card.store.hasSelection
                text: "Mostrar"
                font.pixelSize: Theme.caption
                onClicked: card.store.revealSelected()
            }
            PushButton {
                objectName: "trash"
                visible: card.store.hasSelection
                text: "A la papelera"
                textColor: Theme.red
                font.pixelSize: Theme.caption
                onClicked: card.store.moveSelectedToTrash()
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.SpaceMap
import Moravik.Theme

// The largest matching files (at most 1000 rows, ranked), or the folder view ("Carpetas"): a
// folder's children largest first with a path bar; and the selected row's actions.
Card {
    id: card

    required property ScanStore store
    // "Carpetas" chosen in the header's switch.
    property bool showsFolders: false
    readonly property var folders: card.store.folderList
    readonly property bool hasFolderSelection: card.folders.selectedRow >= 0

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
                    text: card.showsFolders ? "Carpetas" : "Archivos más grandes"
                    font.pixelSize: Theme.headline
                    font.weight: Theme.headlineWeight
                }
                Label {
                    text: card.showsFolders
                          ? "Cada archivo una vez · sin filtro ni búsqueda"
                          : "Ordenados por espacio ocupado"
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            RowLayout {
                objectName: "viewSwitch"
                spacing: 2
                Accessible.role: Accessible.PageTabList
                Accessible.name: "Vista de la lista"
                PushButton {
                    objectName: "showFiles"
                    text: "Archivos"
                    font.pixelSize: Theme.caption
                    checkable: true
                    checked: !card.showsFolders
                    highlighted: checked
                    Accessible.role: Accessible.PageTab
                    Accessible.checkable: true
                    Accessible.checked: checked
                    onClicked: card.showsFolders = false
                }
                PushButton {
                    objectName: "showFolders"
                    text: "Carpetas"
                    font.pixelSize: Theme.caption
                    checkable: true
                    checked: card.showsFolders
                    highlighted: checked
                    Accessible.role: Accessible.PageTab
                    Accessible.checkable: true
                    Accessible.checked: checked
                    onClicked: {
                        card.showsFolders = true
                        folderList.forceActiveFocus()
                    }
                }
            }
            Rectangle {
                visible: !card.showsFolders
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

        // The path from the scanned folder down to the open one; each part goes back there.
        Flow {
            objectName: "pathBar"
            visible: card.showsFolders
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 6
            spacing: 4
            Accessible.role: Accessible.ToolBar
            Accessible.name: "Ruta de la carpeta"
            PushButton {
                objectName: "goUp"
                text: "Subir"
                font.pixelSize: Theme.caption2
                enabled: card.folders.canGoUp
                onClicked: card.folders.goUp()
            }
            Repeater {
                model: card.folders.crumbs
                delegate: PushButton {
                    required property int index
                    required property string modelData
                    objectName: "crumb" + index
                    text: modelData
                    font.pixelSize: Theme.caption2
                    highlighted: index === card.folders.crumbs.length - 1
                    Accessible.name: modelData
                    onClicked: card.folders.goTo(index)
                }
            }
        }

        ListView {
            id: folderList
            objectName: "folderRows"
            visible: card.showsFolders
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: card.folders
            currentIndex: card.folders.selectedRow
            keyNavigationEnabled: false
            activeFocusOnTab: card.showsFolders
            boundsBehavior: Flickable.StopAtBounds
            topMargin: 6
            bottomMargin: 6
            highlightMoveDuration: 0
            // Rows are made as they scroll in, not ahead: rows made ahead come a few each frame,
            // and under a software renderer every such frame redraws the whole window.
            cacheBuffer: 0
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: "Carpetas"

            Keys.onUpPressed: card.folders.select(Math.max(0, folderList.currentIndex - 1))
            Keys.onDownPressed: card.folders.select(Math.min(folderList.count - 1,
                                                              folderList.currentIndex + 1))
            Keys.onReturnPressed: card.folders.open(folderList.currentIndex)
            Keys.onEnterPressed: card.folders.open(folderList.currentIndex)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Backspace
                        || (event.key === Qt.Key_Up && (event.modifiers & Qt.AltModifier))) {
                    card.folders.goUp()
                    event.accepted = true
                }
            }

            Rectangle {
                parent: folderList
                anchors.fill: parent
                anchors.margins: 2
                radius: 6
                color: "transparent"
                visible: folderList.activeFocus && folderList.currentIndex < 0
                border.width: 2
                border.color: Theme.tint(Theme.blue, 0.8)
            }

            delegate: FolderRow {
                id: folderRow
                width: ListView.view.width
                onClicked: {
                    card.folders.select(folderRow.index)
                    folderList.forceActiveFocus()
                }
                onDoubleClicked: card.folders.open(folderRow.index)
            }
        }

        ListView {
            id: list
            objectName: "rows"
            visible: !card.showsFolders
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: card.store.largestFiles
            currentIndex: card.store.selectedRow
            keyNavigationEnabled: false
            activeFocusOnTab: !card.showsFolders
            boundsBehavior: Flickable.StopAtBounds
            topMargin: 6
            bottomMargin: 6
            highlightMoveDuration: 0
            // Rows are made as they scroll in, not ahead: rows made ahead come a few each frame,
            // and under a software renderer every such frame redraws the whole window.
            cacheBuffer: 0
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
                visible: !card.showsFolders
                Layout.fillWidth: true
                text: card.store.hasSelection ? texts.selectedName : "Selecciona un archivo"
                color: card.store.hasSelection ? Theme.primary : Theme.secondary
                font.pixelSize: Theme.caption
            }
            PlainLabel {
                objectName: "folderDetailName"
                visible: card.showsFolders
                Layout.fillWidth: true
                text: card.hasFolderSelection ? card.folders.selectedText
                                              : "Selecciona una carpeta o un archivo · Intro abre, Retroceso sube"
                color: card.hasFolderSelection ? Theme.primary : Theme.secondary
                font.pixelSize: Theme.caption
            }
            // An imported file may not be this machine's: the actions wait for the check and
            // say why they cannot act.
            Item {
                id: actions
                readonly property string blocked: card.showsFolders ? "" : card.store.selectedActionsBlocked
                visible: card.showsFolders ? card.hasFolderSelection : card.store.hasSelection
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
                        id: revealButton
                        objectName: "reveal"
                        text: "Mostrar"
                        enabled: actions.blocked === ""
                        Accessible.description: actions.blocked
                        font.pixelSize: Theme.caption
                        onClicked: card.showsFolders ? card.store.revealFolderEntry(card.folders.selectedRow)
                                                     : card.store.revealSelected()
                    }
                    PushButton {
                        objectName: "trash"
                        text: "A la papelera"
                        enabled: actions.blocked === "" && !card.store.isMoving
                        Accessible.description: actions.blocked
                        textColor: Theme.red
                        font.pixelSize: Theme.caption
                        onClicked: card.showsFolders
                                   ? card.store.moveFolderEntryToTrash(card.folders.selectedRow)
                                   : card.store.moveSelectedToTrash()
                    }
                }
            }
        }
    }
}

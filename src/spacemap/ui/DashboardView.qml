import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.SpaceMap
import Moravik.Theme

// The space map: header with the two actions, then the welcome panel until a folder is chosen,
// then the dashboard (status, search, metric cards, the list and the bubble map side by side).
Item {
    id: screen

    required property ScanStore store

    SpaceMapCaptions {
        id: texts
        store: screen.store
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.margins: 16
            spacing: Theme.spacing

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Label {
                    text: "Mapa de espacio"
                    font.pixelSize: Theme.title2
                    font.bold: true
                }
                PlainLabel {
                    objectName: "subtitle"
                    text: texts.subtitle
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                    Layout.fillWidth: true
                }
            }
            PushButton {
                objectName: "headerChooseFolder"
                text: "Elegir carpeta"
                symbol: "folder"
                onClicked: screen.store.chooseFolder()
            }
            ProminentButton {
                objectName: "headerStart"
                text: "Analizar"
                symbol: "magnifyingglass"
                enabled: !screen.store.isScanning && screen.store.hasRootURL
                onClicked: screen.store.start()
            }
        }

        Separator {
            Layout.fillWidth: true
        }

        WelcomeView {
            objectName: "welcome"
            visible: !screen.store.hasRootURL
            Layout.fillWidth: true
            Layout.fillHeight: true
            store: screen.store
            // The button goes with the panel: the keyboard goes on to the list.
            onFolderChosen: fileList.focusRows()
        }

        ColumnLayout {
            objectName: "dashboard"
            visible: screen.store.hasRootURL
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 18
            spacing: 14

            RowLayout {
                Layout.topMargin: 4
                Layout.fillWidth: true
                spacing: Theme.spacing

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacing / 2
                    Label {
                        text: "Tu almacenamiento, de un vistazo"
                        font.pixelSize: Theme.title
                        font.bold: true
                    }
                    Label {
                        objectName: "status"
                        text: texts.status
                        font.pixelSize: Theme.caption
                        color: Theme.secondary
                    }
                    // A confirmed move runs in the background; a disk that stopped answering
                    // only makes it wait.
                    PlainLabel {
                        objectName: "moveStatus"
                        visible: screen.store.isMoving
                        text: screen.store.moveStatus
                        font.pixelSize: Theme.caption
                        color: Theme.secondary
                        Layout.fillWidth: true
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                TextField {
                    id: search
                    objectName: "search"
                    Layout.preferredWidth: 230
                    placeholderText: "Buscar archivos"
                    text: screen.store.search
                    selectByMouse: true
                    Accessible.name: "Buscar archivos"
                    onTextEdited: screen.store.search = search.text
                    onActiveFocusChanged: if (activeFocus)
                        screen.store.prepareSearch()
                    Keys.onMenuPressed: searchMenu.show()
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier) {
                            searchMenu.show()
                            event.accepted = true
                        }
                    }

                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: searchMenu.show()
                    }
                    EditMenu {
                        id: searchMenu
                        objectName: "searchMenu"
                        field: search
                        onEdited: screen.store.search = search.text
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                MetricCard {
                    objectName: "metricSize"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    icon: "externaldrive.fill"
                    color: Theme.red
                    label: "ESPACIO ANALIZADO"
                    value: texts.analysedSize
                }
                MetricCard {
                    objectName: "metricCount"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    icon: "doc.on.doc.fill"
                    color: Theme.mint
                    label: "ARCHIVOS"
                    value: texts.fileCount
                }
                MetricCard {
                    objectName: "metricLargest"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    icon: "arrow.up.right.circle.fill"
                    color: Theme.pink
                    label: "ARCHIVO MAYOR"
                    value: texts.largestFile
                }
            }

            // The list and the bubble map side by side, with a draggable divider. The list is at
            // least 360 wide and starts at 430; the bubble map is at least 430 wide, except in a
            // window too narrow for both, where it gives way rather than being cut off.
            Item {
                id: split
                objectName: "split"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 0

                readonly property real dividerWidth: 12
                property real wantedListWidth: 430 // where the user left the divider
                readonly property real bubbleMinimum: Math.max(0, Math.min(430, width - 360 - dividerWidth))
                readonly property real listWidth: Math.max(360, Math.min(wantedListWidth, width - dividerWidth - bubbleMinimum))

                FileListView {
                    id: fileList
                    objectName: "fileList"
                    width: split.listWidth
                    height: split.height
                    store: screen.store
                }
                MouseArea {
                    objectName: "divider"
                    x: split.listWidth
                    width: split.dividerWidth
                    height: split.height
                    cursorShape: Qt.SplitHCursor
                    property real grabX: 0
                    onPressed: mouse => grabX = mouse.x
                    onPositionChanged: mouse => split.wantedListWidth = split.listWidth + mouse.x - grabX
                }
                BubbleMapView {
                    objectName: "bubbleMap"
                    x: split.listWidth + split.dividerWidth
                    width: split.width - x
                    height: split.height
                    store: screen.store
                }
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+F"
        enabled: screen.visible && screen.store.hasRootURL
        onActivated: search.forceActiveFocus()
    }
}

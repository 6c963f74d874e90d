import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Stores
import Moravik.Theme

// The space map: header with the two actions, then the welcome panel until a folder is chosen,
// then the dashboard (status, search, metric cards, the list and the bubble map side by side).
Item {
    id: screen

    required property ScanStore store

    SpaceMapTexts {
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
                Label {
                    objectName: "subtitle"
                    text: texts.subtitle
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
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
                    value: screen.store.totalSizeText
                }
                MetricCard {
                    objectName: "metricCount"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    icon: "doc.on.doc.fill"
                    color: Theme.mint
                    label: "ARCHIVOS"
                    value: screen.store.fileCountText
                }
                MetricCard {
                    objectName: "metricLargest"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    icon: "arrow.up.right.circle.fill"
                    color: Theme.pink
                    label: "ARCHIVO MAYOR"
                    value: screen.store.largestSizeText
                }
            }

            SplitView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                orientation: Qt.Horizontal

                handle: Item {
                    implicitWidth: 12
                    Rectangle {
                        anchors.centerIn: parent
                        width: 1
                        height: parent.height
                        color: "transparent"
                    }
                }

                FileListView {
                    objectName: "fileList"
                    SplitView.minimumWidth: 360
                    SplitView.preferredWidth: 430
                    store: screen.store
                }
                BubbleMapView {
                    objectName: "bubbleMap"
                    SplitView.minimumWidth: 430
                    SplitView.fillWidth: true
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

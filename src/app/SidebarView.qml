pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.App
import Moravik.SpaceMap
import Moravik.Theme

// Brand, the three screen buttons, the category filter and the privacy note.
Rectangle {
    id: sidebar

    required property ShellStore shell
    required property ScanStore store

    color: Theme.sidebarBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.margins: 16
            spacing: 10
            Image {
                source: "qrc:/Moravik/Theme/AppIcon21.svg"
                sourceSize.width: 76
                sourceSize.height: 76
                Layout.preferredWidth: 38
                Layout.preferredHeight: 38
                smooth: true
                Accessible.role: Accessible.Graphic
                Accessible.name: "Moravik"
            }
            ColumnLayout {
                spacing: 1
                Label {
                    text: "Moravik " + Qt.application.version
                    font.pixelSize: Theme.headline
                    font.weight: Theme.headlineWeight
                }
                Label {
                    text: "DISK & CLEAN"
                    font.pixelSize: 8
                    font.weight: Font.DemiBold
                    font.letterSpacing: 2
                    color: Theme.secondary
                }
            }
        }

        SectionTitle {
            text: "HERRAMIENTAS"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
        }

        ColumnLayout {
            Layout.margins: 8
            Layout.fillWidth: true
            spacing: 4
            SidebarButton {
                objectName: "modeHome"
                text: "Inicio"
                symbol: "house.fill"
                isCurrent: sidebar.shell.mode === ShellStore.Home
                onClicked: sidebar.shell.mode = ShellStore.Home
            }
            SidebarButton {
                objectName: "modeSpace"
                text: "Mapa de espacio"
                symbol: "circle.grid.2x2.fill"
                isCurrent: sidebar.shell.mode === ShellStore.Space
                onClicked: sidebar.shell.mode = ShellStore.Space
            }
            SidebarButton {
                objectName: "modeJunk"
                text: "Limpiar basura"
                symbol: "sparkles"
                isCurrent: sidebar.shell.mode === ShellStore.Junk
                onClicked: sidebar.shell.mode = ShellStore.Junk
            }
        }

        SectionTitle {
            text: "EXPLORAR"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
        }

        // Only the categories scroll when the column is short.
        ScrollView {
            id: categories
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumHeight: categoryRows.implicitHeight + 16
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                id: categoryRows
                x: 8
                y: 8
                width: categories.availableWidth - 16
                spacing: 4
                Repeater {
                    model: sidebar.store.categories
                    SidebarButton {
                        required property var modelData
                        required property int index
                        objectName: "category" + index
                        text: modelData.text
                        symbol: modelData.icon
                        highlight: Theme.purple
                        highlightOpacity: 0.18
                        isCurrent: sidebar.store.category === modelData.category
                        onClicked: sidebar.store.category = modelData.category
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 0
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.margins: 12
            implicitHeight: privacy.implicitHeight + 24
            radius: 12
            color: Theme.tint(Theme.primary, 0.06)

            RowLayout {
                id: privacy
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                Icon {
                    symbol: "lock.shield.fill"
                    color: Theme.mint
                    Layout.alignment: Qt.AlignTop
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        text: "100% local"
                        font.pixelSize: Theme.callout
                        font.bold: true
                    }
                    Label {
                        text: "Tus archivos nunca salen de este equipo."
                        font.pixelSize: Theme.caption
                        color: Theme.secondary
                        wrapMode: Text.WordWrap
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Junk
import Moravik.Theme

// "Limpiar basura": the header with the scan button, then the invitation (with a spinner while
// scanning) until something is found, then the three tiles, the two cleaning actions and every
// candidate. The screen and its store (ScreenStores.junkStore) are made anew each time it is
// shown, so showing it scans.
Item {
    id: screen

    // The screen's own store, dropped with it.
    required property JunkStore store

    Component.onCompleted: {
        if (screen.store.foundCount === 0)
            screen.store.scan()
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
                    text: "Limpiar basura"
                    font.pixelSize: Theme.title2
                    font.bold: true
                }
                Label {
                    text: "Cachés, registros, temporales y posibles restos de apps"
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            ProminentButton {
                objectName: "scanJunk"
                text: "Analizar basura"
                enabled: !screen.store.isScanning && !screen.store.isCleaning
                onClicked: screen.store.scan()
            }
        }

        Separator {
            Layout.fillWidth: true
        }

        // What the scan could not look at: places whose disk does not answer.
        PlainLabel {
            objectName: "junkLeftOut"
            visible: text.length > 0
            text: screen.store.leftOut
            maximumLineCount: 3
            font.pixelSize: Theme.caption
            color: Theme.secondary
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
        }

        // The invitation while nothing is listed: before, during and after a scan that found
        // nothing.
        Item {
            objectName: "emptyState"
            visible: screen.store.foundCount === 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 2 * Theme.margin, implicitWidth)
                spacing: 14

                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    symbol: "sparkles"
                    size: 52
                    color: Theme.red
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Busca basura olvidada"
                    font.pixelSize: Theme.title
                    font.bold: true
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: parent.width
                    text: "El análisis es local y no modifica nada."
                    color: Theme.secondary
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                }
                BusyIndicator {
                    objectName: "scanIndicator"
                    Layout.alignment: Qt.AlignHCenter
                    visible: screen.store.isScanning && Theme.animate
                    running: screen.store.isScanning && Theme.animate
                    Accessible.name: "Analizando"
                }
                // With reduced motion, a still clock instead of the spinner.
                Icon {
                    objectName: "scanStill"
                    Layout.alignment: Qt.AlignHCenter
                    visible: screen.store.isScanning && !Theme.animate
                    symbol: "clock.fill"
                    size: 32
                    color: Theme.secondary
                    Accessible.role: Accessible.Animation
                    Accessible.name: "Analizando"
                }
            }
        }

        ColumnLayout {
            objectName: "results"
            visible: screen.store.foundCount > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12

            RowLayout {
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 16
                Layout.fillWidth: true
                spacing: 10
                JunkMetric {
                    objectName: "metricFound"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "ENCONTRADOS"
                    value: screen.store.foundCountText
                    icon: "doc.on.doc.fill"
                }
                JunkMetric {
                    objectName: "metricSelected"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "SELECCIONADO"
                    value: screen.store.selectedSizeText
                    icon: "trash.fill"
                }
                JunkMetric {
                    objectName: "metricSafe"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "BAJO RIESGO"
                    value: screen.store.safeCountText
                    icon: "checkmark.shield.fill"
                }
            }

            RowLayout {
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.fillWidth: true
                spacing: Theme.spacing
                Label {
                    objectName: "junkNote"
                    text: screen.store.isCleaning ? screen.store.cleaningStatus
                                                  : "Los “posibles restos” no se limpian automáticamente."
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                PushButton {
                    objectName: "cleanAllSafe"
                    text: "Limpiar todo lo seguro"
                    enabled: !screen.store.isCleaning
                    onClicked: screen.store.cleanAllSafe()
                }
                ProminentButton {
                    objectName: "cleanSelected"
                    text: "Limpiar seleccionados"
                    enabled: screen.store.hasSelection && !screen.store.isCleaning
                    onClicked: screen.store.cleanSelected()
                }
            }

            // The inset list: a rounded panel set in from the screen's edges.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                radius: 10
                color: Theme.controlBackground
                border.width: 1
                border.color: Theme.separator

                ListView {
                    id: list
                    objectName: "junkRows"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    model: screen.store.items
                    boundsBehavior: Flickable.StopAtBounds
                    topMargin: 5
                    bottomMargin: 5
                    ScrollBar.vertical: ScrollBar {}
                    Accessible.role: Accessible.List
                    Accessible.name: "Basura encontrada"

                    delegate: JunkRow {
                        id: junkRow
                        width: ListView.view.width
                        onToggleRequested: screen.store.toggleRow(junkRow.index)
                        onRevealRequested: screen.store.revealRow(junkRow.index)
                    }
                }
            }
        }
    }

    JunkMessageAlert {
        store: screen.store
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Storage
import Moravik.Theme

// "Inicio": the mounted volumes, and how the main volume's used space divides among the
// storage categories. The screen is created each time it is shown, and handed a new store with
// it (ScreenStores.homeStore), so coming back measures again; it only binds to the store.
Item {
    id: view

    // The screen's own store, dropped with it.
    required property HomeStore store
    // The fixed texts: title, subtitle, refresh, refreshIcon, progress, heading, note.
    readonly property var texts: view.store.texts

    Component.onCompleted: view.store.refreshIfEmpty()

    Binding {
        target: view.store
        property: "barWidth"
        value: bar.width
    }

    ScrollView {
        id: scroll
        objectName: "homeScroll"
        anchors.fill: parent
        contentWidth: scroll.availableWidth

        Pane {
            id: page
            width: scroll.availableWidth
            padding: 20
            background: null

            ColumnLayout {
                width: page.availableWidth
                spacing: 18

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacing

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        Label {
                            objectName: "homeTitle"
                            text: view.texts.title
                            font.pixelSize: Theme.largeTitle
                            font.bold: true
                            color: Theme.primary
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "homeSubtitle"
                            text: view.texts.subtitle
                            font.pixelSize: Theme.body
                            color: Theme.secondary
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    ProminentButton {
                        objectName: "refresh"
                        text: view.texts.refresh
                        symbol: view.texts.refreshIcon
                        enabled: !view.store.isScanning
                        onClicked: view.store.refresh()
                    }
                }

                ColumnLayout {
                    objectName: "measuring"
                    visible: view.store.isScanning
                    Layout.fillWidth: true
                    spacing: 6
                    Label {
                        objectName: "measuringText"
                        text: view.texts.progress
                        font.pixelSize: Theme.body
                        color: Theme.primary
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    // Activity, not a percentage: a red stretch sweeping to and fro on a thin track.
                    ProgressBar {
                        id: activity
                        objectName: "measuringBar"
                        indeterminate: true
                        Accessible.name: view.texts.progress
                        Layout.fillWidth: true
                        background: Rectangle {
                            implicitHeight: 6
                            radius: 3
                            color: Theme.tint(Theme.primary, 0.08)
                        }
                        contentItem: Item {
                            implicitHeight: 6
                            Rectangle {
                                width: activity.availableWidth * 0.3
                                height: parent.height
                                radius: 3
                                color: Theme.red
                                SequentialAnimation on x {
                                    loops: Animation.Infinite
                                    running: activity.visible
                                    NumberAnimation {
                                        from: 0
                                        to: activity.availableWidth * 0.7
                                        duration: 900
                                        easing.type: Easing.InOutQuad
                                    }
                                    NumberAnimation {
                                        from: activity.availableWidth * 0.7
                                        to: 0
                                        duration: 900
                                        easing.type: Easing.InOutQuad
                                    }
                                }
                            }
                        }
                    }
                }

                Repeater {
                    objectName: "volumeCards"
                    model: view.store.volumes
                    VolumeCard {
                        required property var modelData
                        required property int index
                        objectName: "volumeCard" + index
                        volume: modelData
                        Layout.fillWidth: true
                    }
                }

                Label {
                    objectName: "homeHeading"
                    text: view.texts.heading
                    font.pixelSize: Theme.title2
                    font.bold: true
                    color: Theme.primary
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }

                CategoryBar {
                    id: bar
                    objectName: "categoryBar"
                    segments: view.store.segments
                    Accessible.name: view.texts.heading
                    Layout.fillWidth: true
                    Layout.preferredHeight: 15
                }

                GridLayout {
                    id: legend
                    objectName: "legend"
                    Layout.fillWidth: true
                    columns: view.store.legendColumns(legend.width)
                    columnSpacing: 12
                    rowSpacing: 12
                    Repeater {
                        model: view.store.categories
                        CategoryCard {
                            required property var modelData
                            required property int index
                            objectName: "categoryCard" + index
                            item: modelData
                            color: Theme[modelData.colorName]
                            // Equal preferred widths: the columns share the width evenly.
                            Layout.preferredWidth: 1
                            Layout.fillWidth: true
                        }
                    }
                }

                Label {
                    objectName: "homeNote"
                    text: view.texts.note
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.bottomMargin: 10
                }
            }
        }
    }
}

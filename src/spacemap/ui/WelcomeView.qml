import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.SpaceMap
import Moravik.Theme

// Before any folder is chosen: the picture, the invitation and the one button.
Item {
    id: welcome

    required property ScanStore store

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.margin, implicitWidth)
        spacing: 18

        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 120
            implicitHeight: 120
            SoftShadow {
                anchors.fill: picture
                anchors.margins: 4
                blur: 18
                cornerRadius: 26
                color: Theme.tint(Theme.black, 0.33)
            }
            Image {
                id: picture
                anchors.fill: parent
                source: "qrc:/Moravik/Theme/AppIcon21.svg"
                sourceSize.width: 240
                sourceSize.height: 240
                smooth: true
                Accessible.role: Accessible.Graphic
                Accessible.name: "Moravik"
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Descubre qué ocupa tu equipo"
            font.pixelSize: Theme.largeTitle
            font.bold: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 520
            Layout.fillWidth: true
            text: "Elige una carpeta o disco. Moravik lo analizará localmente y mostrará los archivos más grandes en un mapa visual."
            color: Theme.secondary
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        ProminentButton {
            objectName: "welcomeChooseFolder"
            Layout.alignment: Qt.AlignHCenter
            text: "Elegir carpeta…"
            large: true
            onClicked: welcome.store.chooseFolder()
        }
    }
}

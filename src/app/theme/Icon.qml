import QtQuick
import QtQuick.Controls.impl
import Moravik.Stores

// A symbol by its name, tinted. The glyph is recoloured on the CPU, so it also draws on the
// software renderer.
IconImage {
    id: icon

    required property string name
    property real size: Theme.body

    source: Symbols.source(icon.name)
    sourceSize: Qt.size(icon.size, icon.size)
    width: icon.size
    height: icon.size
    fillMode: Image.PreserveAspectFit
    color: Theme.primary
}

import QtQuick
import QtQuick.Controls.impl
import Moravik.Theme

// A symbol by its name, tinted. The glyph is recoloured on the CPU, so it also draws on the
// software renderer.
IconImage {
    id: icon

    required property string symbol
    property real size: Theme.body

    source: Symbols.source(icon.symbol)
    sourceSize.width: icon.size
    sourceSize.height: icon.size
    width: icon.size
    height: icon.size
    fillMode: Image.PreserveAspectFit
    color: Theme.primary
}

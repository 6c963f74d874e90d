import QtQuick
import Moravik.Theme

// The main volume's used space as one row of coloured segments, clipped to a rounded
// rectangle. Painted on a canvas: a layer-based rounded clip draws nothing on the software
// renderer, a canvas clip path draws everywhere. Positions and widths come from the store.
Canvas {
    id: bar

    // HomeStore.segments: x, width, colorName per category.
    required property var segments
    readonly property bool dark: Theme.dark

    Accessible.role: Accessible.Graphic

    onSegmentsChanged: bar.requestPaint()
    onDarkChanged: bar.requestPaint()
    onWidthChanged: bar.requestPaint()
    onHeightChanged: bar.requestPaint()

    onPaint: {
        const context = bar.getContext("2d")
        context.reset()
        context.beginPath()
        context.roundedRect(0, 0, bar.width, bar.height, 7, 7)
        context.clip()
        for (const segment of bar.segments) {
            if (segment.width <= 0)
                continue
            context.fillStyle = Theme[segment.colorName]
            context.fillRect(segment.x, 0, segment.width, bar.height)
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick

// A blurred shadow behind a rounded shape, drawn as rings of falling opacity instead of a layer
// effect, so that every renderer draws it (the software one included). Fill the shaped item.
Item {
    id: shadow

    property real blur: 18
    property real cornerRadius: 0
    property color color: "#54000000"
    readonly property int rings: 9

    Repeater {
        model: shadow.rings
        Rectangle {
            required property int index
            readonly property real spread: shadow.blur * (index + 1) / shadow.rings
            x: -spread
            y: -spread
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.cornerRadius + spread
            // The rings overlap: together they reach the colour's opacity at the edge.
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b,
                           shadow.color.a * 2 / (shadow.rings + 1)
                           * (1 - index / shadow.rings))
        }
    }
}

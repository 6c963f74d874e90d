import QtQuick

// A rounded card: the primary text colour at a low opacity behind, a 1-point outline over the
// content.
Item {
    id: card

    default property alias content: body.data
    property real radius: 14
    property real fillOpacity: 0.045
    property real outlineOpacity: 0.08

    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: Theme.tint(Theme.primary, card.fillOpacity)
    }
    Item {
        id: body
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: "transparent"
        border.width: 1
        border.color: Theme.tint(Theme.primary, card.outlineOpacity)
    }
}

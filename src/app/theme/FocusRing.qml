import QtQuick

// The keyboard's ring: 2 points of the accent blue, 3 points outside the face it is put in
// (a control's background), so no symbol drawn on the face hides it. The same shape in light
// and dark.
Rectangle {
    id: ring

    property bool shown: false
    // The face's corner radius: the ring's corners follow it.
    property real faceRadius: 0

    anchors.fill: parent
    anchors.margins: -3
    radius: ring.faceRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.blue
    antialiasing: true
    visible: ring.shown
}

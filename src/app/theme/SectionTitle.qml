import QtQuick
import QtQuick.Controls

// The sidebar's small tracked capitals.
Label {
    font.pixelSize: 9
    font.weight: Font.DemiBold
    font.letterSpacing: 2
    color: Theme.secondary
}

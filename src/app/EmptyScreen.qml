import QtQuick
import Moravik.Theme

// A screen slot that has nothing to show yet.
Rectangle {
    property string screenName: ""

    color: Theme.windowBackground
    Accessible.role: Accessible.Pane
    Accessible.name: screenName
}

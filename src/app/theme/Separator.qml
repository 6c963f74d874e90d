import QtQuick

// A one-pixel horizontal line across the full width.
Rectangle {
    implicitHeight: 1
    height: 1
    color: Theme.separator
}

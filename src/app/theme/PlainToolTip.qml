import QtQuick
import QtQuick.Controls

// A tooltip for a text from disk: plain text, at most `maximumWidth` wide and a few lines tall,
// so a very deep path never covers the window.
ToolTip {
    id: tip

    property real maximumWidth: 420

    delay: 500
    margins: 8
    width: Math.min(tip.implicitWidth, tip.maximumWidth)

    contentItem: PlainLabel {
        objectName: "tipText"
        text: tip.text
        font: tip.font
        maximumLineCount: 6
    }
}

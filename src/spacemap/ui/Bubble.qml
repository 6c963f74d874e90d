import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Moravik.Theme

// One bubble: a borderless button whose face is the gradient circle, its frame computed in C++.
AbstractButton {
    id: bubble

    required property var model
    required property string name
    required property string sizeText
    required property int filteredIndex
    required property real originX
    required property real originY
    required property real diameter
    required property bool showsName

    x: bubble.originX
    y: bubble.originY
    width: bubble.diameter
    height: bubble.diameter
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    // The focused bubble comes to the front, or the bubbles drawn after it hide its ring.
    z: bubble.activeFocus ? 1 : 0
    // Enter as well as Space, as on every desktop.
    Keys.onReturnPressed: bubble.clicked()
    Keys.onEnterPressed: bubble.clicked()
    Accessible.role: Accessible.Button
    Accessible.name: bubble.name
    Accessible.description: bubble.model.category + ", " + bubble.sizeText

    // Made on the first hover and kept: a tooltip is a popup, costly to make for every bubble of
    // every result while the window waits.
    onHoveredChanged: {
        if (bubble.hovered)
            tip.active = true
    }
    Loader {
        id: tip
        active: false
        // Unbound (Qt 6.4's Loader rejects bound components), so the linter cannot see `bubble`.
        sourceComponent: PlainToolTip {
            objectName: "bubbleTip"
            parent: bubble // qmllint disable unqualified
            visible: bubble.hovered && bubble.Window.window !== null // qmllint disable unqualified
            text: bubble.model.id // qmllint disable unqualified
        }
    }

    // The keyboard's ring, just outside the circle; not on the turned face, where the software
    // renderer draws a thin ring unevenly.
    FocusRing {
        objectName: "focusRing"
        shown: bubble.visualFocus
        faceRadius: bubble.width / 2
    }

    background: Rectangle {
        radius: width / 2
        // Turned so the vertical gradient runs from the top-leading to the bottom-trailing
        // corner; the stops are the corner-to-corner gradient's colours where the circle ends.
        rotation: -45
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Theme.bubbleStart
            }
            GradientStop {
                position: 1
                color: Theme.bubbleEnd
            }
        }
        border.width: 1
        border.color: Theme.tint(Theme.white, 0.35)
        antialiasing: true
    }

    contentItem: Item {
        ColumnLayout {
            anchors.centerIn: parent
            width: Math.max(0, bubble.width - 16)
            spacing: 3
            Icon {
                Layout.alignment: Qt.AlignHCenter
                symbol: bubble.model.icon
                color: Theme.white
            }
            PlainLabel {
                objectName: "bubbleName"
                visible: bubble.showsName
                Layout.fillWidth: true
                text: bubble.name
                color: Theme.white
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 2
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: Math.max(0, bubble.width - 16)
                text: bubble.sizeText
                color: Theme.white
                font.pixelSize: Theme.caption2
                font.bold: true
                elide: Text.ElideRight
            }
        }
    }
}

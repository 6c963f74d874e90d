pragma Singleton
import QtQuick
import Moravik.Theme

// The one palette and type scale of every screen. Views use these names and the numbers of
// their layout, nothing else.
QtObject {
    readonly property bool dark: Appearance.isDark

    // Named system colours, one shade per name and appearance.
    readonly property color red: dark ? "#ff453a" : "#ff3b30"
    readonly property color orange: dark ? "#ff9f0a" : "#ff9500"
    readonly property color pink: dark ? "#ff375f" : "#ff2d55"
    readonly property color purple: dark ? "#bf5af2" : "#af52de"
    readonly property color blue: dark ? "#0a84ff" : "#007aff"
    readonly property color mint: dark ? "#63e6e2" : "#00c7be"
    readonly property color teal: dark ? "#40c8e0" : "#30b0c7"
    readonly property color gray: dark ? "#98989d" : "#8e8e93"
    readonly property color white: "#ffffff"
    readonly property color black: "#000000"

    readonly property color primary: dark ? "#f2f2f4" : "#1d1d1f"
    readonly property color secondary: dark ? "#98989d" : "#6e6e73"
    readonly property color windowBackground: dark ? "#1e1e20" : "#f6f6f7"
    readonly property color sidebarBackground: dark ? "#28282b" : "#ececee"
    readonly property color controlBackground: dark ? "#3a3a3d" : "#ffffff"
    readonly property color separator: Qt.rgba(primary.r, primary.g, primary.b, 0.12)
    // Texts of what cannot be used now: the menu's unavailable commands, disabled controls.
    readonly property color disabledText: Qt.rgba(primary.r, primary.g, primary.b, 0.32)

    // `color` at an opacity between 0 and 1.
    function tint(color: color, opacity: real): color {
        return Qt.rgba(color.r, color.g, color.b, opacity)
    }

    // Type scale in pixels, relative to the desktop's font (body is the desktop's size).
    readonly property real body: Appearance.bodyPixelSize
    readonly property real largeTitle: Math.round(body * 2.0)
    readonly property real title: Math.round(body * 1.7)
    readonly property real title2: Math.round(body * 1.3)
    readonly property real title3: Math.round(body * 1.15)
    readonly property real headline: body
    readonly property int headlineWeight: Font.DemiBold
    readonly property real callout: Math.round(body * 0.92)
    readonly property real caption: Math.round(body * 0.82)
    readonly property real caption2: Math.round(body * 0.77)

    // The bubble gradient runs corner to corner of a bubble's square: these are its colours
    // where the circle meets the diagonal, (1 - 1/sqrt(2)) / 2 from either end.
    readonly property color bubbleStart: mix(tint(teal, 0.95), tint(purple, 0.82), 0.1464466)
    readonly property color bubbleEnd: mix(tint(teal, 0.95), tint(purple, 0.82), 0.8535534)

    function mix(from: color, to: color, t: real): color {
        return Qt.rgba(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                       from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t)
    }

    // The platform's default gap and inset.
    readonly property real spacing: 8
    readonly property real margin: 16
}

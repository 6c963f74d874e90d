import QtQuick
import QtQuick.Controls
import Moravik.App
import Moravik.SpaceMap
import Moravik.Theme

// The main window: the File menu's two space-map commands, the content and the error alert.
// Every store comes from `screens` (see ScreenStores): the menu and the alert work on the
// long-lived one.
ApplicationWindow {
    id: window

    required property ScreenStores screens
    readonly property ScanStore store: window.screens.scanStore

    objectName: "mainWindow"
    title: "Moravik"
    minimumWidth: 980
    minimumHeight: 650
    width: 1180
    height: 760
    visible: true
    color: Theme.windowBackground

    palette.window: Theme.windowBackground
    palette.windowText: Theme.primary
    palette.base: Theme.controlBackground
    palette.alternateBase: Theme.sidebarBackground
    palette.text: Theme.primary
    palette.button: Theme.controlBackground
    palette.buttonText: Theme.primary
    palette.placeholderText: Theme.secondary
    palette.highlight: Theme.blue
    palette.highlightedText: Theme.white
    palette.toolTipBase: Theme.controlBackground
    palette.toolTipText: Theme.primary
    palette.light: Theme.controlBackground
    palette.midlight: Theme.tint(Theme.primary, 0.08)
    palette.mid: Theme.tint(Theme.primary, 0.2)
    palette.dark: Theme.tint(Theme.primary, 0.35)
    palette.shadow: Theme.tint(Theme.black, 0.4)
    // What cannot be used now is drawn faded, in the menu as in the screens.
    palette.disabled.windowText: Theme.disabledText
    palette.disabled.text: Theme.disabledText
    palette.disabled.buttonText: Theme.disabledText
    palette.disabled.placeholderText: Theme.disabledText
    palette.disabled.highlightedText: Theme.disabledText
    palette.disabled.button: Theme.tint(Theme.primary, 0.04)
    palette.disabled.base: Theme.tint(Theme.primary, 0.04)

    // F10 opens the first menu, as on the desktop; Alt+A opens it by its mnemonic.
    Shortcut {
        sequence: "F10"
        onActivated: {
            const item = bar.itemAt(0) as MenuBarItem
            if (item && !item.menu.visible)
                item.triggered()
        }
    }

    menuBar: MenuBar {
        id: bar
        objectName: "menuBar"
        palette: window.palette
        background: Rectangle {
            implicitHeight: 24
            color: Theme.windowBackground
            Separator {
                anchors.bottom: parent.bottom
                width: parent.width
            }
        }

        // The item's look follows its menu, not the bar's own highlight, which Qt 6.4 keeps
        // after the menu closes with Escape or a click elsewhere.
        delegate: MenuBarItem {
            id: barItem
            readonly property bool showsOpen: barItem.menu !== null && barItem.menu.visible
            objectName: "menuBarItem"
            // Qt reads the entry by its text, with the mnemonic's marker.
            Accessible.name: barItem.text.replace("&", "")
            contentItem: Label {
                text: barItem.text.replace("&", "")
                font: barItem.font
                color: barItem.showsOpen ? Theme.white : Theme.primary
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 20
                implicitHeight: 20
                radius: 4
                color: barItem.showsOpen ? Theme.blue
                                         : barItem.hovered ? Theme.tint(Theme.primary, 0.06)
                                                           : "transparent"
            }
        }

        Menu {
            objectName: "fileMenu"
            title: "&Archivo"
            delegate: ShortcutMenuItem {}

            Action {
                objectName: "chooseFolderAction"
                text: "Elegir carpeta…"
                shortcut: "Ctrl+O"
                onTriggered: window.store.chooseFolder()
            }
            Action {
                objectName: "openAnalysisAction"
                text: "Abrir análisis…"
                shortcut: "Ctrl+Shift+O"
                onTriggered: {
                    if (window.store.chooseAnalysis())
                        window.screens.shell.mode = ShellStore.Space
                }
            }
            Action {
                objectName: "startAction"
                text: "Analizar"
                shortcut: "Ctrl+R"
                enabled: !window.store.isScanning && window.store.hasRootURL
                onTriggered: window.store.start()
            }
            MenuSeparator {}
            Action {
                text: "Salir"
                shortcut: "Ctrl+Q"
                onTriggered: Qt.quit()
            }
        }
    }

    ContentView {
        anchors.fill: parent
        screens: window.screens
    }

    ErrorAlert {
        store: window.store
    }
}

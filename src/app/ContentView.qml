import QtQuick
import QtQuick.Controls
import Moravik.App
import Moravik.Theme
import Moravik.SpaceMap
import Moravik.Storage
import Moravik.Junk

// The window's two columns: the sidebar, and the screen that the store's mode selects. The space
// map lives as long as the window (its state is the long-lived store's); the home and junk
// screens are created each time they are shown and dropped, with their stores, when another
// screen takes their place. Each view is handed its store from `screens` (see ScreenStores).
SplitView {
    id: content

    required property ScreenStores screens
    readonly property ScanStore store: content.screens.scanStore

    orientation: Qt.Horizontal

    handle: Rectangle {
        implicitWidth: 1
        color: Theme.separator
    }

    SidebarView {
        objectName: "sidebar"
        SplitView.minimumWidth: 180
        SplitView.preferredWidth: 200
        SplitView.maximumWidth: 230
        store: content.store
    }

    Item {
        SplitView.fillWidth: true

        DashboardView {
            objectName: "spaceScreen"
            anchors.fill: parent
            visible: content.store.mode === ScanStore.Space
            store: content.store
        }

        Loader {
            id: transientScreen
            objectName: "transientScreen"
            anchors.fill: parent
            active: content.store.mode !== ScanStore.Space
            sourceComponent: content.store.mode === ScanStore.Home ? homeScreen : junkScreen
        }
    }

    Component {
        id: homeScreen
        HomeView {
            id: home
            objectName: "homeScreen"
            // The component is unbound (Qt 6.4's Loader rejects bound ones), so the linter
            // cannot see `content` from here.
            store: content.screens.homeStore(home) // qmllint disable unqualified
        }
    }
    Component {
        id: junkScreen
        JunkCleanerView {
            id: junk
            objectName: "junkScreen"
            store: content.screens.junkStore(junk) // qmllint disable unqualified
        }
    }
}

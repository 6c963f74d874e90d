import QtQuick
import QtQuick.Controls
import Moravik.App
import Moravik.Theme
import Moravik.SpaceMap
import Moravik.Storage
import Moravik.Junk

// The window's two columns: the sidebar, and the screen that the shell's mode selects. The space
// map lives as long as the window (its state is the long-lived store's); every other screen is
// a component of `shownAnew`, created each time it is shown and dropped, with its store, when
// another screen takes its place. Each view is handed its store from `screens` (see
// ScreenStores).
SplitView {
    id: content

    required property ScreenStores screens
    readonly property ShellStore shell: content.screens.shell
    readonly property ScanStore store: content.screens.scanStore
    // The screens made per showing, by mode. A new screen adds its component here.
    readonly property var shownAnew: ({
            [ShellStore.Home]: homeScreen,
            [ShellStore.Junk]: junkScreen
        })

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
        shell: content.shell
        store: content.store
    }

    Item {
        SplitView.fillWidth: true

        DashboardView {
            objectName: "spaceScreen"
            anchors.fill: parent
            visible: content.shell.mode === ShellStore.Space
            store: content.store
        }

        Loader {
            id: transientScreen
            objectName: "transientScreen"
            anchors.fill: parent
            active: sourceComponent !== null
            sourceComponent: content.shownAnew[content.shell.mode] ?? null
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

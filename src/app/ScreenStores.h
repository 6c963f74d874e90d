#pragma once
// The one place a screen's store comes from, and the services every store works with.
//
// The rule: a view never makes or looks up its store. It declares
// `required property <Store> store`, and the window's shell (Main.qml, ContentView.qml) hands it
// one from `screens`, this factory, given to the root QML object as its one initial property:
// - `screens.shell`: the window's own state (which screen is shown), for the sidebar and
//   ContentView.
// - `screens.scanStore`: the one long-lived screen store, made with the factory and living as
//   long as it (the sidebar's category, all of the space map's state). Main, the sidebar, the
//   space map and the error alert share it.
// - `screens.homeStore(item)`, `screens.junkStore(item)`: a fresh store for a screen that is
//   shown anew each time (the Loader in ContentView), owned by that screen and dropped with it.
//   A task the store started holds what it needs (see the store).
// The services come from whoever makes the factory (MoravikApp, from main() with the desktop's
// and this computer's, from tests and tools with scripted ones); nothing here picks a default.

#include "app/ShellStore.h"
#include "junk/ui/JunkStore.h"
#include "platform/ui/DesktopServices.h"
#include "spacemap/ui/ScanStore.h"
#include "storage/ui/HomeStore.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace moravik {

// What the stores work with.
struct Services {
    DesktopServices &desktop;    // non-owning: outlives the factory and every store it made
    HomeStore::Scanner overview; // the home screen's measurement
};

class ScreenStores : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the one ScreenStores.")
    Q_PROPERTY(moravik::ShellStore *shell READ shellPointer CONSTANT)
    Q_PROPERTY(moravik::ScanStore *scanStore READ scanStorePointer CONSTANT)

public:
    explicit ScreenStores(Services services, QObject *parent = nullptr);

    DesktopServices &desktop() const { return services_.desktop; }
    ShellStore &shell() { return shell_; }
    ScanStore &scanStore() { return scanStore_; }

    // The home screen's store: it measures with the overview scanner.
    Q_INVOKABLE moravik::HomeStore *homeStore(QObject *screen) {
        return adopt(screen, new HomeStore(services_.overview));
    }
    // The junk screen's store: it confirms, reveals and trashes through the desktop.
    Q_INVOKABLE moravik::JunkStore *junkStore(QObject *screen) {
        return adopt(screen, new JunkStore(services_.desktop));
    }

    // A store for `screen`: parented to it (so it goes with the screen) and kept out of the
    // JavaScript collector. A screen's factory method is one line, as junkStore is.
    template <class Store> static Store *adopt(QObject *screen, Store *store) {
        store->setParent(screen);
        QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
        return store;
    }

private:
    ShellStore *shellPointer() { return &shell_; }
    ScanStore *scanStorePointer() { return &scanStore_; }

    Services services_;
    ShellStore shell_;
    ScanStore scanStore_; // after the services it is made with
};

} // namespace moravik

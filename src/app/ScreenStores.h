#pragma once
// Where a screen that is shown anew each time gets its own fresh store.
//
// The home and junk screens live in a Loader in ContentView: showing one creates it, showing
// another screen destroys it. A store that needs nothing is declared inside its view
// (`HomeStore { id: store }`). A store that needs the desktop's services is made here, for the
// screen that asks, and owned by it: `readonly property JunkStore store: screens.junkStore(view)`.
// The store dies with its screen; a task it started holds what it needs (see the store).

#include "junk/ui/JunkStore.h"
#include "platform/ui/DesktopServices.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace moravik {

class ScreenStores : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the one ScreenStores.")

public:
    // Non-owning: `services` outlives every store made here.
    explicit ScreenStores(DesktopServices &services, QObject *parent = nullptr);

    DesktopServices &services() const { return services_; }

    // The junk screen's store: it confirms, reveals and trashes through the desktop.
    Q_INVOKABLE moravik::JunkStore *junkStore(QObject *screen) {
        return adopt(screen, new JunkStore(services_));
    }

    // A store for `screen`: parented to it (so it goes with the screen) and kept out of the
    // JavaScript collector. A screen's factory method is one line, as junkStore is.
    template <class Store> static Store *adopt(QObject *screen, Store *store) {
        store->setParent(screen);
        QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
        return store;
    }

private:
    DesktopServices &services_;
};

} // namespace moravik

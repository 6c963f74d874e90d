#pragma once
// The program: its one ScanStore, the screens' store factory and the main window. main()
// creates the QApplication and a MoravikApp with the desktop's services; tests and the
// screenshot tool create one with scripted services.

#include "app/ScreenStores.h"
#include "platform/ui/DesktopServices.h"
#include "spacemap/ui/ScanStore.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace moravik {

class MoravikApp {
public:
    // Application-wide settings that must precede the first window: names, icon, Fusion style,
    // Qt's own texts in Spanish.
    // Call once, right after creating the QApplication.
    static void prepareApplication();

    // Non-owning: `services` outlives the program.
    explicit MoravikApp(DesktopServices &services);

    // Loads the main window (not yet shown when `show` is false). False when QML failed to load;
    // the engine has printed why.
    bool load(bool show = true);
    // Brings the window to the front and gives it the keyboard.
    void activate();

    ScanStore &store() { return store_; }
    QQmlApplicationEngine &engine() { return engine_; }
    QQuickWindow *window() const { return window_; }

private:
    ScanStore store_;
    ScreenStores screens_;
    QQmlApplicationEngine engine_; // after the stores: destroyed first, while they still live
    QQuickWindow *window_ = nullptr;
};

} // namespace moravik

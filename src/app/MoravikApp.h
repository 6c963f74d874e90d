#pragma once
// The program: the screens' store factory (with its one long-lived ScanStore) and the main
// window. main() creates the QApplication and a MoravikApp with the real services (the desktop's,
// this computer's overview scanner); tests, tools and benchmarks create one with theirs.

#include "app/ScreenStores.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace moravik {

class MoravikApp {
public:
    // What must be set before the QApplication exists: nothing kept between runs, neither
    // Qt's shader and QML caches nor the graphics driver's shader cache under ~/.cache.
    static void prepareProcess();

    // Application-wide settings that must precede the first window: names, icon, Fusion style,
    // Qt's own texts in Spanish, what screen readers are told of the controls.
    // Call once, right after creating the QApplication.
    static void prepareApplication();

    // `services.desktop` is not owned: it outlives the program.
    explicit MoravikApp(Services services);

    // Loads the main window (not yet shown when `show` is false). False when QML failed to load;
    // the engine has printed why.
    bool load(bool show = true);
    // Brings the window to the front and gives it the keyboard.
    void activate();

    ScreenStores &screens() { return screens_; }
    QQmlApplicationEngine &engine() { return engine_; }
    QQuickWindow *window() const { return window_; }

private:
    ScreenStores screens_;
    QQmlApplicationEngine engine_; // after the stores: destroyed first, while they still live
    QQuickWindow *window_ = nullptr;
};

} // namespace moravik

#pragma once
// The window's own state: which screen is shown. The sidebar writes it; ContentView shows the
// screen it names. A new screen adds its case here, its component to ContentView's table and
// its button to the sidebar, all in the shell: no other screen's files change.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace moravik {

class ShellStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window's one ShellStore comes from ScreenStores.")
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)

public:
    enum class Mode { Home, Space, Junk };
    Q_ENUM(Mode)

    explicit ShellStore(QObject *parent = nullptr) : QObject(parent) {}

    Mode mode() const { return mode_; }
    void setMode(Mode mode) {
        if (mode_ == mode)
            return;
        mode_ = mode;
        Q_EMIT modeChanged();
    }

Q_SIGNALS:
    void modeChanged();

private:
    Mode mode_ = Mode::Home;
};

} // namespace moravik

#pragma once
// One window per session: the first start owns the application's name on the session bus, and a
// later one hands its folder or file to that window instead of opening another. Without a
// session bus every start opens a window of its own.

#include <QByteArray>
#include <QObject>
#include <functional>
#include <string>

namespace moravik {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.moravik.Moravik")

public:
    enum class Claim {
        First,      // this process owns the name: it serves later starts
        HandedOver, // another window took the target and was raised: this process ends
        Alone,      // no bus, or it did not answer in time: this process opens its own window
    };

    // Asks the bus for the name, waiting at most a moment; with another owner, hands it
    // `target` (absolute, or empty for none) unless `canHandOver` is false (standard input
    // cannot be handed to another process): then this process goes Alone.
    Claim claim(const std::string &target, bool canHandOver = true);

    // After claim() returned First: later starts' targets reach `open` on this thread;
    // `root` says what the window shows (the tests ask).
    void serve(std::function<void(const std::string &)> open, std::function<std::string()> root);

public Q_SLOTS:
    Q_SCRIPTABLE void Open(const QByteArray &target);
    Q_SCRIPTABLE QByteArray Root();

private:
    std::function<void(const std::string &)> open_;
    std::function<std::string()> root_;
};

} // namespace moravik

#pragma once
// The program's QApplication, with the event loop's edge guarded: memory running out inside the
// toolkit (a dialog that cannot allocate what it shows) ends that one event, not the program.
// Qt does not unwind its own state through an exception, so the event's work is lost; the user
// is told so in a non-modal alert, and everything else goes on.

#include <QApplication>
#include <QString>

namespace moravik {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Events that ran out of memory so far.
    int outOfMemoryEvents() const { return outOfMemoryEvents_; }
    static QString outOfMemoryText();

private:
    void tellOutOfMemory();

    int outOfMemoryEvents_ = 0;
    bool alertPending_ = false;
};

} // namespace moravik

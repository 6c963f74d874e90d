/*
 * Keeps a test's thread serving Qt events while it waits; the result comes from one last check
 * after the loop.
 */
#include "EventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace moravik::TestSupport {

bool waitUntil(const std::function<bool()> &done, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace moravik::TestSupport

/*
 * Hands tasks to Qt: the global thread pool for long work, the event queue of an object's thread
 * for results.
 */
#include "platform/WorkQueues.h"

#include <QMetaObject>
#include <QThreadPool>

namespace moravik::queues {

void background(std::function<void()> task) {
    QThreadPool::globalInstance()->start(std::move(task), QThread::HighPriority);
}

void onThreadOf(QObject *context, std::function<void()> task) {
    QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

} // namespace moravik::queues

#pragma once
// The two work queues: background threads for long work, and the main thread.

#include <QObject>
#include <functional>

namespace moravik::WorkQueues {

// Runs `task` once, soon, off the main thread. A task that blocks (a walk on a mount that
// stopped answering) holds only its own thread: every task gets an idle thread or a new one,
// never a place in line behind others. When no new thread can be had, the task waits for the
// next thread that finishes its task; false, and the task dropped, when there is none at all.
[[nodiscard]] bool background(std::function<void()> task);

// Runs `task` once on the thread of `context` (the main thread for a store) after the current
// event, in posting order. Dropped if `context` is destroyed first.
void onThreadOf(QObject *context, std::function<void()> task);

// Background tasks started or waiting and not yet finished.
int backgroundTasks();

// Blocks until no background task is left (tests, before their folders go).
void waitForBackgroundTasks();

} // namespace moravik::WorkQueues

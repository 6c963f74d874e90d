#pragma once
// The two work queues: one shared background pool for long work, and the main thread.

#include <QObject>
#include <functional>

namespace moravik::queues {

// Runs `task` once, soon, on the shared background pool (user-initiated priority), off the main
// thread.
void background(std::function<void()> task);

// Runs `task` once on the thread of `context` (the main thread for a store) after the current
// event, in posting order. Dropped if `context` is destroyed first.
void onThreadOf(QObject *context, std::function<void()> task);

} // namespace moravik::queues

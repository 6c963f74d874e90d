#pragma once
// Waits, when it goes, until no background task is left. Declared after what those tasks read
// (an account's environment, a temporary tree) and before the application that starts them, it
// goes between the two: nothing is put back or removed while a scan the test left running still
// reads it (setenv beside a getenv on another thread is a data race).

#include "platform/ui/WorkQueues.h"

namespace moravik::TestSupport {

class BackgroundTasksDone {
public:
    BackgroundTasksDone() = default;
    ~BackgroundTasksDone() { WorkQueues::waitForBackgroundTasks(); }
    BackgroundTasksDone(const BackgroundTasksDone &) = delete;
    BackgroundTasksDone &operator=(const BackgroundTasksDone &) = delete;
};

} // namespace moravik::TestSupport

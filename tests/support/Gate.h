#pragma once
// Holds a background task (a measurement, a blocked query) until the test lets it go.

#include <condition_variable>
#include <mutex>

namespace moravik::TestSupport {

class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

} // namespace moravik::TestSupport

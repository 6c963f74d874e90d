#pragma once
// Holds a background task (a measurement, a blocked query) until the test lets it go.

#include <condition_variable>
#include <mutex>
#include <vector>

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

// Opens its gates when it ends, also when an assertion ends the test early, so that a task
// held at one is not left waiting. Declared after the gates and what the task runs on.
class OpensAtTheEnd {
public:
    template <typename... Gates> explicit OpensAtTheEnd(Gates &...gates) : gates_{&gates...} {}
    ~OpensAtTheEnd() {
        for (Gate *gate : gates_)
            gate->open();
    }
    OpensAtTheEnd(const OpensAtTheEnd &) = delete;
    OpensAtTheEnd &operator=(const OpensAtTheEnd &) = delete;

private:
    std::vector<Gate *> gates_;
};

} // namespace moravik::TestSupport

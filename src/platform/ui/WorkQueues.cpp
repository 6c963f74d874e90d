#include "platform/ui/WorkQueues.h"

#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace moravik::WorkQueues {

namespace {

// Idle threads wait this long for another task before they end.
constexpr auto kIdleLife = std::chrono::seconds(10);

class Threads {
public:
    bool start(std::function<void()> task) {
        std::unique_lock lock(mutex_);
        try {
            waiting_.push_back(std::move(task));
        } catch (const std::bad_alloc &) {
            return false;
        }
        ++unfinished_;
        // Every waiting task needs a thread of its own that is idle now or about to wake.
        if (idle_ >= static_cast<int>(waiting_.size())) {
            wake_.notify_one();
            return true;
        }
        try {
            std::thread([this] { run(); }).detach();
            ++threads_;
        } catch (const std::exception &) { // std::system_error, or no memory for one
            if (threads_ == 0) {
                // Nobody would ever take it.
                waiting_.pop_back();
                if (--unfinished_ == 0)
                    done_.notify_all();
                return false;
            }
            // A running thread takes it when it is free.
        }
        return true;
    }

    // A forked child has none of the threads: it starts with no worker and no task, so that
    // work it asks for gets threads of its own instead of waiting for ones that are not there.
    void lockForFork() { mutex_.lock(); }
    void unlockInParent() { mutex_.unlock(); }
    void resetInChild() {
        waiting_.clear();
        idle_ = 0;
        threads_ = 0;
        unfinished_ = 0;
        mutex_.unlock();
    }

    int unfinished() {
        std::lock_guard lock(mutex_);
        return unfinished_;
    }

    void waitUntilIdle() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return unfinished_ == 0; });
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (waiting_.empty()) {
                ++idle_;
                const bool woken =
                    wake_.wait_for(lock, kIdleLife, [this] { return !waiting_.empty(); });
                --idle_;
                if (!woken) {
                    --threads_;
                    return;
                }
            }
            std::function<void()> task = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            task();
            task = nullptr; // what it holds goes before the task counts as finished
            lock.lock();
            if (--unfinished_ == 0)
                done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void()>> waiting_;
    int idle_ = 0;
    int threads_ = 0; // started and not yet ended
    int unfinished_ = 0;
};

// Never destroyed: detached threads may still run while the process exits.
Threads &threads() {
    static Threads *instance = [] {
        auto *made = new Threads;
        ::pthread_atfork([] { threads().lockForFork(); }, [] { threads().unlockInParent(); },
                         [] { threads().resetInChild(); });
        return made;
    }();
    return *instance;
}

} // namespace

bool background(std::function<void()> task) {
    return threads().start(std::move(task));
}

void onThreadOf(QObject *context, std::function<void()> task) {
    QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

int backgroundTasks() {
    return threads().unfinished();
}

void waitForBackgroundTasks() {
    threads().waitUntilIdle();
}

} // namespace moravik::WorkQueues

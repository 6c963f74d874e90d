#pragma once
// A store's background work, in one shape for every store: a task runs on a thread of its own
// (WorkQueues::background) and posts what it found back to the store's thread through its Job.
// A post runs only while the store lives and while its job is the latest one started: a later
// start() or stop() makes it stale (a replaced scan never shows) and requests its stop token
// (the walk it runs stops entering folders). The task itself never holds the store.
//
//     work_.start([scanner = scanner_](const BackgroundWork::Job &job) {
//         auto found = scanner(job.stopToken());
//         job.post([found = std::move(found)](...) { ... });   // runs on the store's thread
//     });

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

namespace moravik {

class BackgroundWork {
    struct Shared;

public:
    // What the task holds: the way back to the store, and whether it should stop.
    class Job {
    public:
        std::stop_token stopToken() const { return stop_; }
        // Runs `task` on the owner's thread after the current event, unless by then the owner is
        // gone or a later job has started, so `task` may use the owner. Safe on any thread.
        void post(std::function<void()> task) const;

    private:
        friend class BackgroundWork;
        std::shared_ptr<Shared> shared_;
        std::uint64_t generation_ = 0;
        std::stop_token stop_;
    };

    // `owner` (the store) holds this as a member; its posts run on the owner's thread.
    explicit BackgroundWork(QObject *owner);
    // Stops every job; nothing they post runs afterwards.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork &) = delete;
    BackgroundWork &operator=(const BackgroundWork &) = delete;

    // Makes the jobs started before stale and requests their stop, then runs `task` with a new
    // job on a background thread. False, and the task dropped, when no thread can be had.
    [[nodiscard]] bool start(std::function<void(const Job &)> task);
    // Makes every job stale and requests its stop.
    void stop();

private:
    std::shared_ptr<Shared> shared_;
    std::stop_source stop_; // the latest job's
};

} // namespace moravik

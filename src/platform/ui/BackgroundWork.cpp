#include "platform/ui/BackgroundWork.h"

#include "platform/ui/WorkQueues.h"

#include <mutex>

namespace moravik {

// The owner is cut under the mutex when it goes, so a post from a worker never reaches a
// destroyed object; the generation is read and written on the owner's thread only.
struct BackgroundWork::Shared {
    std::mutex mutex;
    QObject *owner;
    std::uint64_t generation = 0;

    explicit Shared(QObject *o) : owner(o) {}
};

void BackgroundWork::Job::post(std::function<void()> task) const {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->owner)
        return;
    // Queued events of a destroyed receiver are dropped by Qt, so the owner is live when it runs.
    WorkQueues::onThreadOf(shared_->owner,
                           [shared = shared_, generation = generation_, task = std::move(task)] {
                               if (generation == shared->generation)
                                   task();
                           });
}

BackgroundWork::BackgroundWork(QObject *owner) : shared_(std::make_shared<Shared>(owner)) {}

BackgroundWork::~BackgroundWork() {
    stop();
    std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
}

bool BackgroundWork::start(std::function<void(const Job &)> task) {
    stop();
    Job job;
    job.shared_ = shared_;
    job.generation_ = shared_->generation;
    job.stop_ = stop_.get_token();
    return WorkQueues::background([job = std::move(job), task = std::move(task)] { task(job); });
}

void BackgroundWork::stop() {
    stop_.request_stop();
    stop_ = std::stop_source();
    ++shared_->generation;
}

} // namespace moravik

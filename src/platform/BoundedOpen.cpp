#include "platform/BoundedOpen.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace moravik::FileSystem {

namespace {

struct Opening {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false; // the caller stopped waiting: a late descriptor is closed
    int fd = -1;
    int error = 0;
};

// How often a wait looks at the stop token.
constexpr std::chrono::milliseconds kStopCheck{50};

} // namespace

int openWithin(std::function<int()> open, std::chrono::milliseconds limit, std::stop_token stop) {
    auto opening = std::make_shared<Opening>();
    // Shared, so that it is still here to run when no thread can be started.
    auto task = std::make_shared<std::function<int()>>(std::move(open));
    try {
        std::thread([opening, task] {
            const int fd = (*task)();
            const int error = errno;
            std::lock_guard lock(opening->mutex);
            if (opening->abandoned) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            opening->fd = fd;
            opening->error = error;
            opening->finished = true;
            opening->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return (*task)();
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(opening->mutex);
    while (!opening->finished) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || stop.stop_requested()) {
            opening->abandoned = true;
            errno = ETIMEDOUT;
            return -1;
        }
        opening->done.wait_for(
            lock, std::min<std::chrono::steady_clock::duration>(deadline - now, kStopCheck));
    }
    errno = opening->error;
    return opening->fd;
}

} // namespace moravik::FileSystem

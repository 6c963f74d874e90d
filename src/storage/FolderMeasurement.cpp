#include "storage/FolderMeasurement.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace moravik::FolderMeasurement {

namespace {

struct Flight {
    std::stop_source stop;
    int interested = 0; // callers waiting for this walk that have not asked to stop
    bool done = false;
    std::optional<Sizes> result;
};

std::mutex mutex;
std::condition_variable changed;

// Never destroyed: a walk stuck at exit may still hold an entry.
std::map<std::string, std::shared_ptr<Flight>> &flights() {
    static auto *instance = new std::map<std::string, std::shared_ptr<Flight>>;
    return *instance;
}

} // namespace

std::optional<Sizes> measure(std::span<const std::string> folders, std::stop_token stop,
                             const Walk &walk) {
    std::string key; // no path holds a NUL byte
    for (const auto &folder : folders)
        key.append(folder).push_back('\0');
    for (;;) {
        std::shared_ptr<Flight> flight;
        bool own = false;
        {
            std::unique_lock lock(mutex);
            if (stop.stop_requested())
                return std::nullopt;
            auto &slot = flights()[key];
            if (!slot) {
                slot = std::make_shared<Flight>();
                own = true;
            }
            flight = slot;
            if (!own && flight->stop.stop_requested()) {
                // Nobody wants that walk's answer any more, but it still runs: wait for its
                // end rather than walk the same folder twice at once.
                changed.wait(lock, [&] { return flight->done || stop.stop_requested(); });
                continue;
            }
            ++flight->interested;
        }
        bool gaveUp = false; // under mutex
        {
            // Made and destroyed without the lock held: the callback takes it, and may run
            // right in the constructor.
            std::stop_callback giveUp(stop, [&] {
                std::lock_guard lock(mutex);
                gaveUp = true;
                if (--flight->interested == 0)
                    flight->stop.request_stop();
                changed.notify_all();
            });
            if (own) {
                std::optional<Sizes> result = walk(flight->stop.get_token());
                std::lock_guard lock(mutex);
                flight->result = result;
                flight->done = true;
                if (auto it = flights().find(key); it != flights().end() && it->second == flight)
                    flights().erase(it);
                changed.notify_all();
            } else {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return flight->done || gaveUp; });
            }
        }
        std::lock_guard lock(mutex);
        if (gaveUp)
            return std::nullopt;
        if (flight->result || !flight->stop.stop_requested())
            return flight->result; // an answer, or a walk that failed for everyone
        // Stopped for others' sake while this caller still wanted it: walk again.
    }
}

} // namespace moravik::FolderMeasurement

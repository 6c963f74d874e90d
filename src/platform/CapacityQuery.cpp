#include "platform/CapacityQuery.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace moravik::FileSystem {

struct PendingCapacity::State {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<Capacity> result;
};

namespace {

// Queries that have not answered yet, by key. Shared by every caller in the process.
std::mutex registryMutex;
std::map<std::string, std::shared_ptr<PendingCapacity::State>> &inFlight() {
    static auto *queries = new std::map<std::string, std::shared_ptr<PendingCapacity::State>>;
    return *queries; // never destroyed: a blocked thread may still reach it at exit
}

} // namespace

std::optional<Capacity>
PendingCapacity::waitUntil(std::chrono::steady_clock::time_point deadline) const {
    if (!state_)
        return std::nullopt;
    std::unique_lock lock(state_->mutex);
    if (!state_->answered.wait_until(lock, deadline, [this] { return state_->done; }))
        return std::nullopt;
    return state_->result;
}

PendingCapacity startCapacityQuery(const std::string &key,
                                   std::function<std::optional<Capacity>()> query) {
    auto state = std::make_shared<PendingCapacity::State>();
    {
        std::lock_guard lock(registryMutex);
        auto [it, inserted] = inFlight().try_emplace(key, state);
        if (!inserted) {
            std::lock_guard earlier(it->second->mutex);
            if (!it->second->done)
                return PendingCapacity(); // the earlier query is still blocked
            it->second = state;           // it answered and is only about to leave the registry
        }
    }
    auto run = [key, state, query = std::move(query)] {
        auto result = query();
        {
            std::lock_guard lock(state->mutex);
            state->result = result;
            state->done = true;
        }
        state->answered.notify_all();
        std::lock_guard lock(registryMutex);
        if (auto it = inFlight().find(key); it != inFlight().end() && it->second == state)
            inFlight().erase(it);
    };
    try {
        std::thread(std::move(run)).detach();
    } catch (const std::system_error &) { // no thread to be had: the query counts as failed
        std::lock_guard lock(registryMutex);
        inFlight().erase(key);
        return PendingCapacity();
    }
    return PendingCapacity(std::move(state));
}

} // namespace moravik::FileSystem

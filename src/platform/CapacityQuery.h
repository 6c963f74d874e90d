#pragma once
// Capacity queries that may hang. statvfs on a dead network or FUSE mount can block for minutes,
// or for ever on a "hard" NFS mount; so that one dead mount does not hold the whole volume list,
// such a query runs on a thread of its own and the caller waits for it only up to a deadline.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace moravik::FileSystem {

struct Capacity {
    std::int64_t total = 0;
    std::int64_t available = 0;
    bool operator==(const Capacity &) const = default;
};

class PendingCapacity {
public:
    struct State;
    PendingCapacity() = default;
    explicit PendingCapacity(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // The answer if it came by `deadline`, else absent. The query's thread is never waited for
    // beyond that: it ends on its own whenever the file system answers.
    std::optional<Capacity> waitUntil(std::chrono::steady_clock::time_point deadline) const;

private:
    std::shared_ptr<State> state_; // null when the query was not started
};

// Starts `query` on a detached thread. While an earlier query under the same `key` (a mount
// path) has not answered, no new one starts and the result is absent at once: a dead mount costs
// one blocked thread in all, not one more on every refresh.
PendingCapacity startCapacityQuery(const std::string &key,
                                   std::function<std::optional<Capacity>()> query);

} // namespace moravik::FileSystem

#pragma once
// Work split into parts and run on a few threads, for the steps after a walk that touch every
// record (sorting, totals, formatting, search). Never fails for want of threads: when none can
// be started, the ones there are (this one at least) take every part.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace moravik {

// Runs work(part) for every part in [0, parts) on up to `threads` threads, this one among them,
// each taking the next part from a shared counter. `work` runs on other threads: it must not
// throw.
template <typename Work> void onThreads(std::size_t parts, unsigned threads, const Work &work) {
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < parts;)
            work(p);
    };
    const std::size_t helpers =
        std::min<std::size_t>(std::max(1u, threads), std::max<std::size_t>(1, parts)) - 1;
    std::vector<std::thread> pool;
    try {
        pool.reserve(helpers);
        for (std::size_t t = 0; t < helpers; ++t)
            pool.emplace_back(run);
    } catch (const std::exception &) {
        // No thread, or no memory for one.
    }
    run();
    for (auto &t : pool)
        t.join();
}

} // namespace moravik

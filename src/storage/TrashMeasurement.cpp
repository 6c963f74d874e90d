#include "storage/TrashMeasurement.h"

#include "common/Saturating.h"
#include "platform/PathBytes.h"
#include "platform/TrashFolders.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace moravik::TrashMeasurement {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<FileSystem::TreeUsage> filesOf(const std::vector<std::string> &trashes,
                                           std::stop_token stop,
                                           const std::function<void()> &progress) {
    std::vector<FileSystem::TreeUsage> out;
    for (const auto &trash : trashes)
        out.push_back(FileSystem::treeUsage(PathBytes::appending(trash, "files"), stop, progress));
    return out;
}

// One volume's read, shared between its thread and the callers waiting for it.
struct VolumeRead {
    std::mutex mutex;
    std::condition_variable_any changed;
    Clock::time_point lastHeard = Clock::now();
    bool done = false;
    std::vector<FileSystem::TreeUsage> trees;
};

// Reads that have not ended, by mount path: a mount that stopped answering holds one thread in
// all, not one more on every refresh, and a measurement that comes while a read runs waits for
// that one. Never destroyed: a read may outlive main.
std::mutex busyMutex;
std::map<std::string, std::shared_ptr<VolumeRead>> &busy() {
    static auto *reads = new std::map<std::string, std::shared_ptr<VolumeRead>>;
    return *reads;
}

// The read of the Trashes on the volume at `top`: the one running, else a new one on a thread
// of its own. Null when no thread can be had.
std::shared_ptr<VolumeRead> readOf(const std::string &top, std::stop_token stop) {
    auto read = std::make_shared<VolumeRead>();
    {
        std::lock_guard lock(busyMutex);
        auto [it, inserted] = busy().try_emplace(top, read);
        if (!inserted) {
            std::lock_guard earlier(it->second->mutex);
            if (!it->second->done)
                return it->second;
            it->second = read; // it ended and is only about to leave
        }
    }
    auto run = [read, top, stop] {
        const auto heard = [&read] {
            std::lock_guard lock(read->mutex);
            read->lastHeard = Clock::now();
            read->changed.notify_all();
        };
        auto trees = filesOf(FileSystem::volumeTrashes(top), stop, heard);
        {
            std::lock_guard lock(read->mutex);
            read->trees = std::move(trees);
            read->done = true;
        }
        read->changed.notify_all();
        std::lock_guard lock(busyMutex);
        if (auto it = busy().find(top); it != busy().end() && it->second == read)
            busy().erase(it);
    };
    try {
        std::thread(std::move(run)).detach();
    } catch (const std::system_error &) {
        std::lock_guard lock(busyMutex);
        busy().erase(top);
        return nullptr;
    }
    return read;
}

bool anyStopped(const std::vector<FileSystem::TreeUsage> &trees) {
    return std::any_of(trees.begin(), trees.end(), [](const auto &t) { return t.stopped; });
}

// The trees of `read` once it ends, or nothing when it stays quiet for `quietBound` (it is then
// left to end alone) or `stop` comes first.
std::optional<std::vector<FileSystem::TreeUsage>>
waitWhileHeard(VolumeRead &read, std::stop_token stop, std::chrono::milliseconds quietBound) {
    std::unique_lock lock(read.mutex);
    while (!read.done && !stop.stop_requested() && Clock::now() < read.lastHeard + quietBound)
        read.changed.wait_until(lock, stop, read.lastHeard + quietBound, [&] { return read.done; });
    if (!read.done || stop.stop_requested())
        return std::nullopt;
    return read.trees;
}

} // namespace

TrashSize combine(std::span<const FileSystem::TreeUsage> trees) {
    TrashSize out;
    struct Seen {
        std::uint32_t names = 0;
        std::uint32_t linkCount = 0;
        std::int64_t size = 0;
    };
    std::map<std::pair<std::uint64_t, std::uint64_t>, Seen> files;
    for (const auto &tree : trees) {
        out.size = saturatingAdd(out.size, tree.size);
        out.unreadable = saturatingAdd(out.unreadable, tree.unreadable);
        for (const auto &named : tree.withNames) {
            Seen &seen = files[{named.device, named.inode}];
            ++seen.names;
            seen.linkCount = named.linkCount;
            seen.size = named.size;
        }
    }
    for (const auto &[identity, seen] : files) {
        std::int64_t &sum = seen.names >= seen.linkCount ? out.size : out.heldElsewhere;
        sum = saturatingAdd(sum, seen.size);
    }
    return out;
}

std::optional<TrashSize> measure(std::span<const VolumeInfo> volumes, std::stop_token stop,
                                 std::chrono::milliseconds quietBound) {
    std::vector<std::shared_ptr<VolumeRead>> reads;
    for (const auto &volume : volumes)
        reads.push_back(readOf(volume.path, stop));

    std::vector<FileSystem::TreeUsage> trees;
    trees.push_back(
        FileSystem::treeUsage(PathBytes::appending(FileSystem::homeTrash(), "files"), stop));
    std::vector<VolumeInfo> silent;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        auto got = reads[i] ? waitWhileHeard(*reads[i], stop, quietBound) : std::nullopt;
        if (got && anyStopped(*got) && !stop.stop_requested()) {
            // A read another measurement started and then gave up: read again.
            if (auto again = readOf(volumes[i].path, stop))
                got = waitWhileHeard(*again, stop, quietBound);
        }
        if (stop.stop_requested())
            return std::nullopt;
        if (!got || anyStopped(*got)) {
            silent.push_back(volumes[i]);
            continue;
        }
        for (auto &tree : *got)
            trees.push_back(std::move(tree));
    }
    if (anyStopped(trees))
        return std::nullopt;
    TrashSize out = combine(trees);
    out.silent = std::move(silent);
    return out;
}

} // namespace moravik::TrashMeasurement

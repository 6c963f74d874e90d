#include "storage/TrashMeasurement.h"

#include "common/Saturating.h"
#include "platform/PathBytes.h"
#include "platform/TrashFolders.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace moravik::TrashMeasurement {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<FileSystem::TreeUsage> filesOf(const std::vector<std::string> &trashes,
                                           std::stop_token stop,
                                           const std::function<void()> &afterFolder) {
    std::vector<FileSystem::TreeUsage> out;
    for (const auto &trash : trashes)
        out.push_back(
            FileSystem::treeUsage(PathBytes::appending(trash, "files"), stop, afterFolder));
    return out;
}

// One volume's read, shared between its thread and the caller.
struct VolumeRead {
    std::mutex mutex;
    std::condition_variable_any changed;
    Clock::time_point lastHeard = Clock::now();
    bool done = false;
    std::vector<FileSystem::TreeUsage> trees;
};

// Volumes whose read has not ended, by mount path: a mount that stopped answering holds one
// thread in all, not one more on every refresh.
std::mutex busyMutex;
std::set<std::string> &busy() {
    static auto *paths = new std::set<std::string>; // never destroyed: a read may outlive main
    return *paths;
}

std::shared_ptr<VolumeRead> startRead(const std::string &top, std::stop_token stop) {
    {
        std::lock_guard lock(busyMutex);
        if (!busy().insert(top).second)
            return nullptr;
    }
    auto read = std::make_shared<VolumeRead>();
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
        busy().erase(top);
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
    std::vector<std::pair<VolumeInfo, std::shared_ptr<VolumeRead>>> reads;
    for (const auto &volume : volumes)
        reads.emplace_back(volume, startRead(volume.path, stop));

    std::vector<FileSystem::TreeUsage> trees;
    trees.push_back(
        FileSystem::treeUsage(PathBytes::appending(FileSystem::homeTrash(), "files"), stop));
    std::vector<VolumeInfo> silent;
    for (auto &[volume, read] : reads) {
        if (!read) {
            silent.push_back(volume);
            continue;
        }
        std::unique_lock lock(read->mutex);
        // Waits while the volume keeps answering; one that goes quiet is left to end alone.
        while (!read->done && !stop.stop_requested() && Clock::now() < read->lastHeard + quietBound)
            read->changed.wait_until(lock, stop, read->lastHeard + quietBound,
                                     [&] { return read->done; });
        if (stop.stop_requested())
            return std::nullopt;
        if (!read->done) {
            silent.push_back(volume);
            continue;
        }
        for (auto &tree : read->trees)
            trees.push_back(std::move(tree));
    }
    for (const auto &tree : trees)
        if (tree.stopped)
            return std::nullopt;
    TrashSize out = combine(trees);
    out.silent = std::move(silent);
    return out;
}

} // namespace moravik::TrashMeasurement

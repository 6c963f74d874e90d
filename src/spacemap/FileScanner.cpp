#include "spacemap/FileScanner.h"

#include "common/Saturating.h"
#include "platform/FolderWalker.h"
#include "spacemap/FileClassifier.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>

namespace moravik::FileScanner {

namespace {

constexpr std::int64_t kProgressStep = 250;

// Turns counts added from many threads into the serialized 250, 500, ... calls.
class ProgressGate {
public:
    explicit ProgressGate(const Progress &progress) : progress_(progress) {}

    void add(std::int64_t n) {
        const std::int64_t total = total_.fetch_add(n, std::memory_order_relaxed) + n;
        if (total < nextDue_.load(std::memory_order_relaxed))
            return;
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (lock.owns_lock())
            drainLocked();
        // Else the holder, or finish(), reports what is due.
    }

    void finish() {
        std::lock_guard lock(mutex_);
        drainLocked();
    }

private:
    void drainLocked() {
        const std::int64_t total = total_.load(std::memory_order_relaxed);
        std::int64_t due = nextDue_.load(std::memory_order_relaxed);
        while (due <= total) {
            if (progress_)
                progress_(due);
            due += kProgressStep;
        }
        nextDue_.store(due, std::memory_order_relaxed);
    }

    const Progress &progress_;
    std::mutex mutex_;
    std::atomic<std::int64_t> total_{0};
    std::atomic<std::int64_t> nextDue_{kProgressStep};
};

// One worker's share of the result.
class Collector final : public FileSystem::WalkReceiver {
public:
    Collector(NameArena &names, ProgressGate &gate) : cursor_(names), gate_(gate) {}

    void folder(FileSystem::FolderId id, FileSystem::FolderId parent,
                std::string_view name) override {
        const std::uint32_t offset = cursor_.append(name);
        if (offset == NameArena::kInvalid || id > FileTable::kFolderMask) {
            ++skipped; // beyond what the table can address: counted, never silently lost
            return;
        }
        folders.push_back({id, FileTable::Folder{parent, offset}});
    }

    void files(FileSystem::FolderId folder,
               std::span<const FileSystem::WalkedFile> files) override {
        if (folder > FileTable::kFolderMask) {
            skipped += static_cast<std::int64_t>(files.size()); // beyond what the table addresses
            return;
        }
        const std::size_t before = records.size();
        std::int64_t size = 0; // of the files with one name: the others count once, later
        std::uint32_t counted = 0;
        for (const FileSystem::WalkedFile &f : files) {
            const std::uint32_t offset = cursor_.append(f.name);
            if (offset == NameArena::kInvalid) {
                ++skipped;
                continue;
            }
            const auto category = static_cast<std::uint32_t>(FileClassifier::category(f.name));
            if (f.hasOtherNames()) {
                identities.push_back(
                    FileTable::Identity{records.size(), f.device, f.inode, f.linkCount});
            } else {
                size = saturatingAdd(size, f.onDisk);
                ++counted;
            }
            records.push_back(FileTable::Record{
                f.onDisk, folder | (category << FileTable::kCategoryShift), offset});
        }
        if (counted) {
            if (!sums.empty() && sums.back().folder == folder) {
                sums.back().size = saturatingAdd(sums.back().size, size);
                sums.back().files += counted;
            } else {
                sums.push_back({folder, counted, size});
            }
        }
        unreported_ += static_cast<std::int64_t>(records.size() - before);
        if (unreported_ >= kProgressStep)
            batchDone();
    }

    void unreadable(FileSystem::FolderId folder, std::string_view) override {
        ++skipped;
        troubled.push_back(folder);
    }

    void unreadableFolder(FileSystem::FolderId id, FileSystem::FolderId,
                          std::string_view) override {
        ++skipped;
        unreadableFolders.push_back(id);
    }

    // The walk is over: the pages asked for ahead and never written go back before the
    // result is put together, so that they do not add to its peak.
    void releaseUnwritten() {
        records.releaseUnwritten();
        cursor_.releaseUnwritten();
    }

    void batchDone() override {
        if (unreported_) {
            gate_.add(unreported_);
            unreported_ = 0;
        }
    }

    // Written once: join() moves these pages into the table's array.
    PageVector<FileTable::Record> records;
    std::vector<std::pair<FileSystem::FolderId, FileTable::Folder>> folders;
    std::int64_t skipped = 0;
    // Its files with one name, summed by folder as they came.
    struct FolderSum {
        std::uint32_t folder;
        std::uint32_t files;
        std::int64_t size;
    };
    std::vector<FolderSum> sums;
    // Files with other names, by their position among this worker's records.
    std::vector<FileTable::Identity> identities;
    std::vector<std::uint32_t> troubled;          // folders holding an entry not read
    std::vector<std::uint32_t> unreadableFolders; // folders not read, or not to the end

private:
    NameArena::Cursor cursor_;
    ProgressGate &gate_;
    std::int64_t unreported_ = 0;
};

// `initialWorkers` 0: `workers` from the start; else the walk starts with that many and grows
// to `workers` while they wait on the disk. Memory that runs out throws std::bad_alloc.
ScanResult scanOrThrow(const std::string &root, const Progress &progress, unsigned workers,
                       unsigned initialWorkers, bool belowNormalPriority, std::stop_token stop);

ScanResult scanWith(const std::string &root, const Progress &progress, unsigned workers,
                    unsigned initialWorkers, bool belowNormalPriority, std::stop_token stop) {
    try {
        return scanOrThrow(root, progress, workers, initialWorkers, belowNormalPriority, stop);
    } catch (const std::bad_alloc &) {
        ScanResult failed;
        failed.outOfMemory = true;
        return failed;
    }
}

} // namespace

ScanResult scan(const std::string &root, const Progress &progress) {
    return scanWith(root, progress, FileSystem::maxWalkWorkers(), FileSystem::defaultWalkWorkers(),
                    false, {});
}

ScanResult scan(const std::string &root, const Progress &progress, unsigned workers,
                std::stop_token stop) {
    return scanWith(root, progress, workers, 0, false, stop);
}

ScanResult scanBelowNormalPriority(const std::string &root, const Progress &progress,
                                   std::stop_token stop) {
    return scanWith(root, progress, FileSystem::maxWalkWorkers(), FileSystem::defaultWalkWorkers(),
                    true, stop);
}

namespace {

ScanResult scanOrThrow(const std::string &root, const Progress &progress, unsigned workers,
                       unsigned initialWorkers, bool belowNormalPriority, std::stop_token stop) {
    auto names = std::make_shared<NameArena>();
    ProgressGate gate(progress);
    std::vector<std::unique_ptr<Collector>> collectors;
    std::vector<FileSystem::WalkReceiver *> receivers;
    for (unsigned k = 0; k < std::max(1u, workers); ++k) {
        collectors.push_back(std::make_unique<Collector>(*names, gate));
        receivers.push_back(collectors.back().get());
    }
    FileSystem::WalkOptions options;
    options.skipHidden = true;
    options.stop = stop;
    options.belowNormalPriority = belowNormalPriority;
    options.initialWorkers = initialWorkers;
    const FileSystem::WalkSummary summary = FileSystem::walk(root, options, receivers);
    gate.finish();
    for (auto &c : collectors)
        c->releaseUnwritten();

    ScanResult result;
    if (summary.outOfMemory) {
        result.outOfMemory = true;
        return result;
    }
    if (!summary.started) {
        result.skipped = 1;
        return result;
    }

    // The root folder's name is its full path; every other folder names itself only.
    std::vector<FileTable::Folder> folders(summary.folderCount, FileTable::Folder{0, 0});
    NameArena::Cursor rootCursor(*names);
    folders[FileSystem::kRootFolder] =
        FileTable::Folder{FileSystem::kRootFolder, rootCursor.append(root)};
    std::vector<PageVector<FileTable::Record>> parts;
    parts.reserve(collectors.size());
    for (auto &c : collectors)
        parts.push_back(std::move(c->records));
    std::vector<PageVector<FileTable::Record>::Placed> placed;
    PageVector<FileTable::Record> records = PageVector<FileTable::Record>::join(parts, placed);
    parts = {};

    std::vector<FileTable::Identity> identities;
    std::vector<std::uint32_t> troubled, unreadable;
    for (std::size_t k = 0; k < collectors.size(); ++k) {
        Collector &c = *collectors[k];
        for (const auto &[id, folder] : c.folders)
            folders[id] = folder;
        c.folders = {};
        // Positions among all records, where join() put them.
        for (FileTable::Identity identity : c.identities) {
            const auto &at = placed[k];
            identity.record = identity.record < at.whole ? at.wholeAt + identity.record
                                                         : at.restAt + (identity.record - at.whole);
            identities.push_back(identity);
        }
        c.identities = {};
        troubled.insert(troubled.end(), c.troubled.begin(), c.troubled.end());
        unreadable.insert(unreadable.end(), c.unreadableFolders.begin(), c.unreadableFolders.end());
        result.skipped += c.skipped;
    }
    // Each folder's own files: the table's totals before they are added up the tree.
    std::vector<FileTable::FolderTotal> own(summary.folderCount);
    for (const auto &c : collectors) {
        for (const Collector::FolderSum &s : c->sums) {
            if (s.folder >= own.size())
                continue;
            own[s.folder].size = saturatingAdd(own[s.folder].size, s.size);
            own[s.folder].files += s.files;
        }
        c->sums = {};
    }
    collectors.clear();
    // Sorting only computes: as many threads as cores, one left free for a window's thread.
    const unsigned cores = FileSystem::defaultWorkerCount() - (belowNormalPriority ? 1 : 0);
    const unsigned threads = std::max(1u, std::min(workers, cores));
    result.files = FileTable(std::move(names), std::move(folders), std::move(records));
    result.files.identify(identities);
    // Of each file with several names, the name that carries its size.
    for (const FileTable::Identity &identity : identities) {
        const std::uint32_t folder = result.files.folderAt(identity.record);
        if (result.files.countsAt(identity.record) && folder < own.size()) {
            own[folder].size =
                saturatingAdd(own[folder].size, result.files.sizeAt(identity.record));
            ++own[folder].files;
        }
    }
    identities = {};
    result.files.computeFolderTotals(unreadable, troubled, std::move(own));
    std::sort(unreadable.begin(), unreadable.end());
    unreadable.erase(std::unique(unreadable.begin(), unreadable.end()), unreadable.end());
    for (const std::uint32_t folder : unreadable)
        result.unreadableFolders.push_back(result.files.folderPathOf(folder));
    std::sort(result.unreadableFolders.begin(), result.unreadableFolders.end());
    result.files.sortBySizeDescending(threads);
    return result;
}

} // namespace

} // namespace moravik::FileScanner

#include "spacemap/TreeExport.h"

#include "common/Saturating.h"
#include "platform/FolderWalker.h"
#include "spacemap/FileTable.h"
#include "spacemap/NcduWriter.h"

#include <ctime>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

namespace moravik::TreeExport {

namespace {

constexpr std::uint32_t kNotFolder = 0xFFFFFFFFu;
constexpr std::size_t kChunk = 16 * 1024;

enum Kind : std::uint8_t { kFile, kOther, kUnreadable, kFolder };
enum FolderFlag : std::uint8_t { kReadError = 1, kExcluded = 2 };

struct Entry {
    std::uint32_t parent;
    std::uint32_t name;   // offset in the arena
    std::uint32_t folder; // its id, or kNotFolder
    std::uint32_t linkCount;
    std::int64_t asize;
    std::int64_t dsize;
    std::uint64_t inode;
    std::uint64_t device;
    Kind kind;
    bool hasDevice;
};

void describe(Entry &e, const FileSystem::FileAttributes &a) {
    e.asize = a.fileSize.value_or(0);
    e.dsize = a.allocatedSize.value_or(0);
    e.inode = a.inode;
    e.device = a.device;
    e.hasDevice = a.inode != 0; // read together with the inode
    e.linkCount = a.linkCount;
}

// One worker's share of the tree.
class Collector final : public FileSystem::WalkReceiver {
public:
    Collector(NameArena &names, std::atomic<std::int64_t> *counter)
        : cursor_(names), counter_(counter) {}

    void folder(FileSystem::FolderId id, FileSystem::FolderId parent,
                std::string_view name) override {
        add(parent, name, kFolder).folder = id;
    }
    void folderAttributes(FileSystem::FolderId id,
                          const FileSystem::FileAttributes &attributes) override {
        if (id == FileSystem::kRootFolder) {
            root = Entry{};
            describe(root, attributes);
            return;
        }
        if (last_ && last_->folder == id)
            describe(*last_, attributes);
    }
    void file(FileSystem::FolderId folder, std::string_view name,
              const FileSystem::FileAttributes &attributes) override {
        describe(add(folder, name, kFile), attributes);
    }
    void other(FileSystem::FolderId folder, std::string_view name,
               const FileSystem::FileAttributes &attributes) override {
        describe(add(folder, name, kOther), attributes);
    }
    void unreadable(FileSystem::FolderId folder, std::string_view name) override {
        add(folder, name, kUnreadable);
    }
    // A folder that cannot be read (entered or listed) is its own entry with a read error, not
    // a second, unreadable one.
    void unreadableFolder(FileSystem::FolderId id, FileSystem::FolderId parent,
                          std::string_view name) override {
        (void)parent, (void)name;
        unreadableFolders.push_back(id);
    }
    void folderUnreadable(FileSystem::FolderId id) override { unreadableFolders.push_back(id); }
    void folderExcluded(FileSystem::FolderId id) override { excludedFolders.push_back(id); }
    void batchDone() override {
        if (counter_ && unreported_) {
            counter_->fetch_add(unreported_, std::memory_order_relaxed);
            unreported_ = 0;
        }
    }

    std::vector<std::vector<Entry>> chunks;
    std::vector<FileSystem::FolderId> unreadableFolders, excludedFolders;
    Entry root{};

private:
    Entry &add(FileSystem::FolderId parent, std::string_view name, Kind kind) {
        const std::uint32_t offset = cursor_.append(name);
        if (offset == NameArena::kInvalid)
            throw std::bad_alloc(); // 4 GiB of names: beyond what the tree can hold
        if (chunks.empty() || chunks.back().size() == kChunk) {
            chunks.emplace_back();
            chunks.back().reserve(kChunk);
        }
        chunks.back().push_back(Entry{parent, offset, kNotFolder, 1, 0, 0, 0, 0, kind, false});
        last_ = &chunks.back().back();
        ++unreported_;
        return *last_;
    }

    NameArena::Cursor cursor_;
    std::atomic<std::int64_t> *counter_;
    Entry *last_ = nullptr;
    std::int64_t unreported_ = 0;
};

struct Identity {
    std::uint64_t device, inode;
    bool operator==(const Identity &) const = default;
};
struct IdentityHash {
    std::size_t operator()(const Identity &i) const {
        return std::hash<std::uint64_t>()(i.inode * 0x9E3779B97F4A7C15ull ^ i.device);
    }
};

void count(Summary &s, const Entry &e, std::uint64_t device,
           std::unordered_set<Identity, IdentityHash> &seen) {
    if (e.linkCount > 1 && e.kind != kFolder && !seen.insert({device, e.inode}).second)
        return; // another link of a file already counted
    s.diskBytes = saturatingAdd(s.diskBytes, e.dsize);
    s.apparentBytes = saturatingAdd(s.apparentBytes, e.asize);
}

Summary runOrThrow(const std::string &root, std::FILE *out, const Options &options) {
    Summary summary;
    auto names = std::make_shared<NameArena>();
    const unsigned workers = options.workers ? options.workers : FileSystem::maxWalkWorkers();
    std::vector<std::unique_ptr<Collector>> collectors;
    std::vector<FileSystem::WalkReceiver *> receivers;
    for (unsigned k = 0; k < workers; ++k) {
        collectors.push_back(std::make_unique<Collector>(*names, options.entriesSoFar));
        receivers.push_back(collectors.back().get());
    }
    FileSystem::WalkOptions walkOptions;
    walkOptions.skipHidden = !options.includeHidden;
    walkOptions.describeEverything = true;
    walkOptions.followRootLink = true;
    if (!options.workers)
        walkOptions.initialWorkers = FileSystem::defaultWalkWorkers();
    const FileSystem::WalkSummary walked = FileSystem::walk(root, walkOptions, receivers);
    summary.started = walked.started;
    if (walked.outOfMemory) {
        summary.outOfMemory = true;
        return summary;
    }
    if (!walked.started)
        return summary;

    // Each folder's flags, and every entry listed under its parent (counting sort).
    const std::size_t folders = walked.folderCount;
    std::vector<std::uint8_t> flags(folders, 0);
    std::vector<std::uint32_t> start(folders + 1, 0);
    std::size_t total = 0;
    for (const auto &c : collectors) {
        for (const auto &chunk : c->chunks) {
            for (const Entry &e : chunk)
                ++start[e.parent + 1];
            total += chunk.size();
        }
        for (auto id : c->unreadableFolders)
            flags[id] |= kReadError;
        for (auto id : c->excludedFolders)
            flags[id] |= kExcluded;
    }
    for (std::size_t k = 0; k < folders; ++k)
        start[k + 1] += start[k];
    std::vector<const Entry *> children(total);
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (const auto &c : collectors)
            for (const auto &chunk : c->chunks)
                for (const Entry &e : chunk)
                    children[next[e.parent]++] = &e;
    }
    const Entry rootEntry = collectors.front()->root;

    NcduWriter writer(out);
    if (out)
        writer.begin(static_cast<std::int64_t>(std::time(nullptr)), "moravik-scan",
                     options.version);
    std::unordered_set<Identity, IdentityHash> seen;

    // Depth first without recursion: a tree of any depth.
    struct Frame {
        FileSystem::FolderId id;
        std::uint32_t next;
        std::uint64_t device;
    };
    std::vector<Frame> stack;
    const auto openFolder = [&](FileSystem::FolderId id, const Entry &e, std::string_view name,
                                std::uint64_t parentDevice, bool isRoot) {
        ++summary.folders;
        const std::uint64_t device = e.hasDevice ? e.device : parentDevice;
        NcduWriter::Item item;
        item.name = name;
        if (flags[id] & kExcluded) {
            ++summary.excluded;
            item.excluded = "kernfs";
            if (out)
                writer.item(item);
            return;
        }
        count(summary, e, device, seen);
        item.asize = e.asize;
        item.dsize = e.dsize;
        if (isRoot || device != parentDevice)
            item.dev = device;
        if (flags[id] & kReadError) {
            item.readError = true;
            ++summary.unreadable;
        }
        if (out)
            writer.openFolder(item);
        stack.push_back({id, start[id], device});
    };
    openFolder(FileSystem::kRootFolder, rootEntry, root, 0, true);
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == start[frame.id + 1]) {
            stack.pop_back();
            if (out)
                writer.closeFolder();
            continue;
        }
        const Entry &e = *children[frame.next++];
        const std::string_view name = names->at(e.name);
        const std::uint64_t device = frame.device;
        if (e.kind == kFolder) {
            openFolder(e.folder, e, name, device, false); // may grow the stack: no frame ref after
            continue;
        }
        NcduWriter::Item item;
        item.name = name;
        switch (e.kind) {
        case kUnreadable:
            ++summary.unreadable;
            item.readError = true;
            break;
        case kOther:
            ++summary.others;
            item.notRegular = true;
            item.asize = e.asize;
            item.dsize = e.dsize;
            count(summary, e, device, seen);
            break;
        default:
            ++summary.files;
            item.asize = e.asize;
            item.dsize = e.dsize;
            item.inode = e.inode;
            item.linkCount = e.linkCount;
            count(summary, e, device, seen);
        }
        if (out)
            writer.item(item);
    }
    if (out) {
        writer.end();
        summary.writeFailed = std::ferror(out) != 0;
    }
    return summary;
}

} // namespace

Summary run(const std::string &root, std::FILE *out, const Options &options) {
    try {
        return runOrThrow(root, out, options);
    } catch (const std::bad_alloc &) {
        Summary failed;
        failed.started = true;
        failed.outOfMemory = true;
        return failed;
    }
}

} // namespace moravik::TreeExport

#include "spacemap/TreeExport.h"

#include "common/OnThreads.h"
#include "common/Saturating.h"
#include "platform/FolderWalker.h"
#include "spacemap/FileTable.h"
#include "spacemap/NcduWriter.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include <tuple>
#include <memory>
#include <new>
#include <vector>

namespace moravik::TreeExport {

namespace {

constexpr std::uint32_t kNotFolder = 0xFFFFFFFFu;
constexpr std::size_t kChunk = 16 * 1024;

enum Kind : std::uint8_t { kFile, kOther, kUnreadable, kFolder };
enum FolderFlag : std::uint8_t { kReadError = 1, kExcluded = 2 };

// 40 bytes: what the export writes of a folder and of anything else overlaps.
struct Entry {
    std::int64_t asize;
    std::int64_t dsize;
    std::uint64_t identity; // a folder's device; anything else's inode
    std::uint32_t parent;
    std::uint32_t name; // offset in the arena
    std::uint32_t id;   // a folder's id; anything else's link count
    Kind kind;
    bool hasDevice; // a folder's device was read

    FileSystem::FolderId folder() const { return id; }
    std::uint32_t linkCount() const { return kind == kFolder ? 1 : id; }
};

void describe(Entry &e, const FileSystem::FileAttributes &a) {
    e.asize = a.fileSize.value_or(0);
    e.dsize = a.allocatedSize.value_or(0);
    if (e.kind == kFolder) {
        e.identity = a.device;
        e.hasDevice = a.inode != 0; // read together with the inode
    } else {
        e.identity = a.inode;
        e.id = a.linkCount;
    }
}

// One worker's share of the tree.
class Collector final : public FileSystem::WalkReceiver {
public:
    Collector(NameArena &names, std::atomic<std::int64_t> *counter)
        : cursor_(names), counter_(counter) {}

    void folder(FileSystem::FolderId id, FileSystem::FolderId parent,
                std::string_view name) override {
        add(parent, name, kFolder).id = id;
    }
    void folderAttributes(FileSystem::FolderId id,
                          const FileSystem::FileAttributes &attributes) override {
        if (id == FileSystem::kRootFolder) {
            root = Entry{};
            root.kind = kFolder;
            describe(root, attributes);
            return;
        }
        if (last_ && last_->kind == kFolder && last_->id == id)
            describe(*last_, attributes);
    }
    void files(FileSystem::FolderId folder,
               std::span<const FileSystem::WalkedFile> files) override {
        for (const FileSystem::WalkedFile &f : files) {
            Entry &e = add(folder, f.name, kFile);
            e.asize = f.size;
            e.dsize = f.allocated;
            e.identity = f.inode;
            e.id = f.linkCount;
        }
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
        chunks.back().push_back(
            Entry{0, 0, 0, parent, offset, kind == kFolder ? kNotFolder : 1, kind, false});
        last_ = &chunks.back().back();
        ++unreported_;
        return *last_;
    }

    NameArena::Cursor cursor_;
    std::atomic<std::int64_t> *counter_;
    Entry *last_ = nullptr;
    std::int64_t unreported_ = 0;
};

// What a piece of the export counted: sizes of files with one name, and those with several
// (summed once each when the pieces are joined).
struct Tally {
    struct Linked {
        std::uint64_t device, inode;
        std::int64_t dsize, asize;
    };
    std::int64_t files = 0, folders = 0, others = 0, unreadable = 0, excluded = 0;
    std::int64_t diskBytes = 0, apparentBytes = 0;
    std::vector<Linked> linked;

    void count(const Entry &e, std::uint64_t device) {
        if (e.linkCount() > 1) {
            linked.push_back({device, e.identity, e.dsize, e.asize});
            return;
        }
        diskBytes = saturatingAdd(diskBytes, e.dsize);
        apparentBytes = saturatingAdd(apparentBytes, e.asize);
    }
};

// The walked tree indexed for writing: each folder's entries, in the order they were reported,
// its flags and device, and how many entries its whole subtree writes.
struct Tree {
    const NameArena *names;
    std::string_view rootName;
    Entry rootEntry;
    std::vector<std::uint8_t> flags;
    std::vector<std::uint32_t> start; // folder f's entries: children[start[f]..start[f + 1])
    std::vector<const Entry *> children;
    std::vector<std::uint64_t> device;
    std::vector<std::uint32_t> weight; // entries written for the folder and all below it

    const Entry &entryOf(FileSystem::FolderId id, const Entry *e) const {
        return id == FileSystem::kRootFolder ? rootEntry : *e;
    }
};

// A run of the export: folder `folder`'s entries [from, to), each with all below it, after its
// own opening (open) and before its closing (close).
struct Piece {
    FileSystem::FolderId folder;
    const Entry *entry; // the folder's own, null for the root
    std::uint32_t from, to;
    bool open, close;
    std::uint32_t weight; // entries it writes
};

// About this many entries a piece: enough to make a thread's hand-over cheap, few enough that
// the pieces formatted ahead of the output stay small.
constexpr std::uint32_t kPieceEntries = 4096;

// Opens folder `id` (its description, and "[" unless it is excluded); false: nothing below it
// is written.
bool openFolder(const Tree &t, FileSystem::FolderId id, const Entry &e, std::string_view name,
                std::uint64_t parentDevice, NcduWriter &writer, Tally &tally) {
    ++tally.folders;
    const bool isRoot = id == FileSystem::kRootFolder;
    const std::uint64_t device = t.device[id];
    NcduWriter::Item item;
    item.name = name;
    if (t.flags[id] & kExcluded) {
        ++tally.excluded;
        item.excluded = "kernfs";
        writer.item(item);
        return false;
    }
    tally.count(e, device);
    item.asize = e.asize;
    item.dsize = e.dsize;
    if (isRoot || device != parentDevice)
        item.dev = device;
    if (t.flags[id] & kReadError) {
        item.readError = true;
        ++tally.unreadable;
    }
    writer.openFolder(item);
    return true;
}

void writeLeaf(const Tree &t, const Entry &e, std::uint64_t device, NcduWriter &writer,
               Tally &tally) {
    NcduWriter::Item item;
    item.name = t.names->at(e.name);
    switch (e.kind) {
    case kUnreadable:
        ++tally.unreadable;
        item.readError = true;
        break;
    case kOther:
        ++tally.others;
        item.notRegular = true;
        item.asize = e.asize;
        item.dsize = e.dsize;
        tally.count(e, device);
        break;
    default:
        ++tally.files;
        item.asize = e.asize;
        item.dsize = e.dsize;
        item.inode = e.identity;
        item.linkCount = e.linkCount();
        tally.count(e, device);
    }
    writer.item(item);
}

// Folder `id` with everything below it, depth first without recursion: a tree of any depth.
void writeSubtree(const Tree &t, FileSystem::FolderId id, const Entry &e,
                  std::uint64_t parentDevice, NcduWriter &writer, Tally &tally) {
    if (!openFolder(t, id, e, t.names->at(e.name), parentDevice, writer, tally))
        return;
    struct Frame {
        FileSystem::FolderId id;
        std::uint32_t next;
    };
    std::vector<Frame> stack{{id, t.start[id]}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == t.start[frame.id + 1]) {
            stack.pop_back();
            writer.closeFolder();
            continue;
        }
        const Entry &child = *t.children[frame.next++];
        const std::uint64_t device = t.device[frame.id];
        if (child.kind != kFolder) {
            writeLeaf(t, child, device, writer, tally);
            continue;
        }
        if (openFolder(t, child.folder(), child, t.names->at(child.name), device, writer, tally))
            stack.push_back({child.folder(), t.start[child.folder()]}); // no frame ref after this
    }
}

void writePiece(const Tree &t, const Piece &p, std::string *out, Tally &tally) {
    NcduWriter writer(out);
    const std::uint64_t device = t.device[p.folder];
    if (p.open) {
        const bool isRoot = p.folder == FileSystem::kRootFolder;
        const Entry &e = t.entryOf(p.folder, p.entry);
        const std::string_view name = isRoot ? t.rootName : t.names->at(e.name);
        const std::uint64_t parentDevice = isRoot ? 0 : t.device[e.parent];
        if (!openFolder(t, p.folder, e, name, parentDevice, writer, tally))
            return;
    }
    for (std::uint32_t i = p.from; i < p.to; ++i) {
        const Entry &child = *t.children[i];
        if (child.kind == kFolder)
            writeSubtree(t, child.folder(), child, device, writer, tally);
        else
            writeLeaf(t, child, device, writer, tally);
    }
    if (p.close)
        writer.closeFolder();
}

// The export cut into pieces in output order: a folder whose subtree is small goes whole into
// its parent's piece; a large one gets pieces of its own between its parent's.
std::vector<Piece> cutIntoPieces(const Tree &t) {
    std::vector<Piece> pieces;
    if (t.flags[FileSystem::kRootFolder] & kExcluded) {
        pieces.push_back({FileSystem::kRootFolder, nullptr, 0, 0, true, false, 1});
        return pieces;
    }
    struct Frame {
        FileSystem::FolderId id;
        const Entry *entry;
        std::uint32_t next, from, weight;
        bool open;
    };
    std::vector<Frame> stack{{FileSystem::kRootFolder, nullptr, t.start[0], t.start[0], 0, true}};
    while (!stack.empty()) {
        Frame &f = stack.back();
        const std::uint32_t end = t.start[f.id + 1];
        if (f.next == end) {
            pieces.push_back({f.id, f.entry, f.from, end, f.open, true, f.weight + f.open});
            stack.pop_back();
            continue;
        }
        const Entry &child = *t.children[f.next];
        if (child.kind == kFolder && t.weight[child.folder()] > kPieceEntries &&
            !(t.flags[child.folder()] & kExcluded)) {
            if (f.open || f.from < f.next)
                pieces.push_back({f.id, f.entry, f.from, f.next, f.open, false, f.weight + f.open});
            f.open = false;
            f.from = ++f.next;
            f.weight = 0;
            const FileSystem::FolderId id = child.folder();
            stack.push_back({id, &child, t.start[id], t.start[id], 0, true}); // f is stale now
            continue;
        }
        f.weight += child.kind == kFolder ? t.weight[child.folder()] : 1;
        ++f.next;
        if (f.weight >= kPieceEntries) {
            pieces.push_back({f.id, f.entry, f.from, f.next, f.open, false, f.weight + f.open});
            f.open = false;
            f.from = f.next;
            f.weight = 0;
        }
    }
    return pieces;
}

// Formats the pieces on up to `threads` threads, in runs of about kPieceEntries entries (a deep
// chain of large folders is many small pieces), a bounded number of runs ahead of the output,
// and writes them to `out` in order; returns what they counted.
Tally writeInOrder(const Tree &t, const std::vector<Piece> &pieces, std::FILE *out,
                   unsigned threads) {
    std::vector<std::size_t> runStart{0};
    for (std::size_t i = 0, weight = 0; i < pieces.size(); ++i) {
        weight += pieces[i].weight;
        if (weight >= kPieceEntries && i + 1 < pieces.size()) {
            runStart.push_back(i + 1);
            weight = 0;
        }
    }
    runStart.push_back(pieces.size());
    const std::size_t runs = runStart.size() - 1;
    std::vector<Tally> tallies(runs);
    // Each thread formats and counts in its own buffer and tally, handed over when the run is
    // done: nothing written at every entry shares a cache line with another thread's.
    const auto formatRun = [&](std::size_t k, std::string &buffer) {
        Tally tally;
        buffer.clear();
        for (std::size_t i = runStart[k]; i < runStart[k + 1]; ++i)
            writePiece(t, pieces[i], out ? &buffer : nullptr, tally);
        tallies[k] = std::move(tally);
    };

    const std::size_t helpersWanted =
        std::min<std::size_t>(threads > 1 ? threads - 1 : 0, runs / 2);
    const std::size_t ahead = helpersWanted + 2;
    std::vector<std::string> slots(ahead);
    std::vector<char> ready(ahead, 0);
    std::size_t written = 0;
    bool failed = false;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    const auto format = [&] {
        std::string buffer;
        for (;;) {
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= runs)
                return;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return k < written + ahead || failed; });
                if (failed)
                    return;
            }
            bool ok = true;
            try {
                formatRun(k, buffer);
            } catch (const std::bad_alloc &) {
                ok = false;
            }
            {
                std::lock_guard lock(mutex);
                std::swap(slots[k % ahead], buffer); // the slot's old text was written
                ready[k % ahead] = 1;
                failed = failed || !ok;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t k = 0; k < helpersWanted; ++k) {
        try {
            helpers.emplace_back(format);
        } catch (const std::exception &) {
            break; // fewer threads, or none: this one formats what is left
        }
    }
    if (helpers.empty()) {
        std::string buffer;
        for (std::size_t k = 0; k < runs; ++k) {
            formatRun(k, buffer);
            if (out)
                std::fwrite(buffer.data(), 1, buffer.size(), out);
        }
    } else {
        bool complete = true;
        for (std::size_t k = 0; k < runs; ++k) {
            std::string text;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return ready[k % ahead] != 0 || failed; });
                if (failed) {
                    complete = false;
                    break;
                }
                text = std::move(slots[k % ahead]);
            }
            if (out)
                std::fwrite(text.data(), 1, text.size(), out);
            {
                std::lock_guard lock(mutex);
                slots[k % ahead] = std::move(text); // its room serves again
                ready[k % ahead] = 0;
                written = k + 1;
            }
            changed.notify_all();
        }
        {
            std::lock_guard lock(mutex);
            failed = true; // a helper still waiting has nothing left to do
        }
        changed.notify_all();
        for (auto &h : helpers)
            h.join();
        if (!complete)
            throw std::bad_alloc();
    }

    Tally sum;
    for (Tally &p : tallies) {
        sum.files += p.files;
        sum.folders += p.folders;
        sum.others += p.others;
        sum.unreadable += p.unreadable;
        sum.excluded += p.excluded;
        sum.diskBytes = saturatingAdd(sum.diskBytes, p.diskBytes);
        sum.apparentBytes = saturatingAdd(sum.apparentBytes, p.apparentBytes);
        sum.linked.insert(sum.linked.end(), p.linked.begin(), p.linked.end());
        p.linked = {};
    }
    // Each file with several names once.
    std::sort(sum.linked.begin(), sum.linked.end(), [](const auto &a, const auto &b) {
        return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
    });
    for (std::size_t k = 0; k < sum.linked.size(); ++k) {
        const Tally::Linked &l = sum.linked[k];
        if (k > 0 && l.device == sum.linked[k - 1].device && l.inode == sum.linked[k - 1].inode)
            continue;
        sum.diskBytes = saturatingAdd(sum.diskBytes, l.dsize);
        sum.apparentBytes = saturatingAdd(sum.apparentBytes, l.asize);
    }
    return sum;
}

// Lists every entry under its folder in the order the chunks hold them (a counting sort), on up
// to `threads` threads, each over a run of chunks with counts of its own: as many as fit in
// the room the list itself takes, so a tree of many small folders gets fewer.
void indexByFolder(const std::vector<const std::vector<Entry> *> &chunks, Tree &tree,
                   std::vector<const Entry *> &folderEntry, unsigned threads) {
    const std::size_t folders = folderEntry.size();
    std::size_t total = 0;
    for (const auto *chunk : chunks)
        total += chunk->size();
    const std::size_t parts = std::max<std::size_t>(
        1,
        std::min<std::size_t>({threads, chunks.size(), total / std::max<std::size_t>(folders, 1)}));
    std::vector<std::vector<std::uint32_t>> counts(parts, std::vector<std::uint32_t>(folders, 0));
    const auto onParts = [&](const auto &work) {
        onThreads(parts, static_cast<unsigned>(parts), work);
    };
    const auto firstChunk = [&](std::size_t k) { return chunks.size() * k / parts; };
    onParts([&](std::size_t k) noexcept {
        std::vector<std::uint32_t> &count = counts[k];
        for (std::size_t c = firstChunk(k); c < firstChunk(k + 1); ++c)
            for (const Entry &e : *chunks[c]) {
                ++count[e.parent];
                if (e.kind == kFolder)
                    folderEntry[e.folder()] = &e; // each folder is one entry: one writer
            }
    });
    // Each part's counts become where its entries of each folder go.
    tree.start.assign(folders + 1, 0);
    std::uint32_t at = 0;
    for (std::size_t f = 0; f < folders; ++f) {
        tree.start[f] = at;
        for (auto &count : counts) {
            const std::uint32_t n = count[f];
            count[f] = at;
            at += n;
        }
    }
    tree.start[folders] = at;
    tree.children.resize(total);
    onParts([&](std::size_t k) noexcept {
        std::vector<std::uint32_t> &next = counts[k];
        for (std::size_t c = firstChunk(k); c < firstChunk(k + 1); ++c)
            for (const Entry &e : *chunks[c])
                tree.children[next[e.parent]++] = &e;
    });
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

    // Each folder's flags, its entries in the order they were reported (counting sort), its
    // own entry, device and the weight of its subtree.
    const std::size_t folders = walked.folderCount;
    Tree tree;
    tree.names = names.get();
    tree.rootName = root;
    tree.rootEntry = collectors.front()->root;
    tree.flags.assign(folders, 0);
    std::vector<const Entry *> folderEntry(folders, nullptr);
    std::vector<const std::vector<Entry> *> chunks;
    for (const auto &c : collectors) {
        for (const auto &chunk : c->chunks)
            chunks.push_back(&chunk);
        for (auto id : c->unreadableFolders)
            tree.flags[id] |= kReadError;
        for (auto id : c->excludedFolders)
            tree.flags[id] |= kExcluded;
    }
    indexByFolder(chunks, tree, folderEntry, FileSystem::defaultWorkerCount());
    // A folder's id is above its parent's: parents first for the devices, children first for
    // the weights.
    tree.device.assign(folders, 0);
    tree.device[FileSystem::kRootFolder] = tree.rootEntry.hasDevice ? tree.rootEntry.identity : 0;
    for (std::size_t f = 1; f < folders; ++f) {
        const Entry *e = folderEntry[f];
        if (!e)
            continue;
        tree.device[f] = e->hasDevice ? e->identity : tree.device[e->parent];
    }
    tree.weight.assign(folders, 1);
    for (std::size_t f = 0; f < folders; ++f)
        tree.weight[f] += tree.start[f + 1] - tree.start[f];
    for (std::size_t f = folders; f-- > 1;)
        if (const Entry *e = folderEntry[f])
            tree.weight[e->parent] += tree.weight[f] - 1;
    folderEntry = {};

    if (out && options.beforeWriting)
        options.beforeWriting();
    std::string head;
    NcduWriter writer(&head);
    writer.begin(static_cast<std::int64_t>(std::time(nullptr)), "moravik-scan", options.version);
    if (out)
        std::fwrite(head.data(), 1, head.size(), out);
    const Tally tally =
        writeInOrder(tree, cutIntoPieces(tree), out, FileSystem::defaultWorkerCount());
    summary.files = tally.files;
    summary.folders = tally.folders;
    summary.others = tally.others;
    summary.unreadable = tally.unreadable;
    summary.excluded = tally.excluded;
    summary.diskBytes = tally.diskBytes;
    summary.apparentBytes = tally.apparentBytes;
    if (out) {
        std::fputs("]\n", out);
        std::fflush(out);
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

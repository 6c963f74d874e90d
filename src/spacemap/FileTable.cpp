#include "spacemap/FileTable.h"

#include "common/OnThreads.h"
#include "common/Saturating.h"
#include "platform/PathBytes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <tuple>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace moravik {

namespace {
constexpr std::size_t kBlockSize = std::size_t{1} << NameArena::kBlockBits;
constexpr std::size_t kPopulateStep = 16 * 1024;

// Names are stored with their length first: one byte below 255, else 255 and two more bytes.
std::size_t headerSize(std::size_t length) {
    return length < 255 ? 1 : 3;
}
} // namespace

NameArena::NameArena()
    : blocks_(new PageBlock<char>[kMaxBlocks]),
      nextBlock_(std::make_unique<std::atomic<std::size_t>>(0)) {}

NameArena::~NameArena() = default;

std::uint32_t NameArena::Cursor::appendElsewhere(std::string_view bytes) {
    if (bytes.size() > 0xFFFF)
        return kInvalid;
    const std::size_t need = headerSize(bytes.size()) + bytes.size();
    if (!block_ || used_ + need > kBlockSize) {
        const std::size_t index = arena_->nextBlock_->fetch_add(1, std::memory_order_relaxed);
        if (index >= kMaxBlocks)
            return kInvalid;
        // The pages stay free until names land on them.
        arena_->blocks_[index] = allocatePages<char>(kBlockSize);
        block_ = arena_->blocks_[index].get();
        base_ = static_cast<std::uint32_t>(index << kBlockBits);
        used_ = 0;
        populated_ = 0;
    }
    if (used_ + need > populated_) {
        // 8 pages in one call; without it (an older kernel) they come fault by fault.
        const std::size_t from = used_ & ~std::size_t{kPopulateStep - 1};
        const std::size_t to = std::min(kBlockSize, (used_ + need + kPopulateStep - 1) /
                                                        kPopulateStep * kPopulateStep);
        ::madvise(block_ + from, to - from, MADV_POPULATE_WRITE);
        populated_ = to;
    }
    const auto offset = base_ + static_cast<std::uint32_t>(used_);
    char *p = block_ + used_;
    if (bytes.size() < 255) {
        *p++ = static_cast<char>(bytes.size());
    } else {
        *p++ = static_cast<char>(255);
        *p++ = static_cast<char>(bytes.size() & 0xFF);
        *p++ = static_cast<char>(bytes.size() >> 8);
    }
    std::memcpy(p, bytes.data(), bytes.size());
    used_ += need;
    return offset;
}

void NameArena::Cursor::releaseUnwritten() {
    constexpr std::size_t kPage = 4096;
    const std::size_t from = (used_ + kPage - 1) / kPage * kPage;
    if (block_ && from < populated_)
        ::madvise(block_ + from, populated_ - from, MADV_DONTNEED);
    populated_ = std::min(populated_, from);
}

void NameArena::releasePagesFrom(std::size_t b, std::size_t bytes) {
    constexpr std::size_t kPage = 4096;
    const std::size_t from = (bytes + kPage - 1) / kPage * kPage;
    if (blocks_[b] && from < kBlockSize)
        ::madvise(blocks_[b].get() + from, kBlockSize - from, MADV_DONTNEED);
}

FileTable::FileTable()
    : names_(std::make_shared<NameArena>()), folders_(std::make_shared<std::vector<Folder>>()) {}

FileTable::FileTable(std::shared_ptr<const NameArena> names, std::vector<Folder> folders,
                     PageVector<Record> records)
    : names_(std::move(names)), folders_(std::make_shared<std::vector<Folder>>(std::move(folders))),
      records_(std::move(records)) {}

FileTable FileTable::fromItems(const std::vector<FileItem> &items) {
    auto names = std::make_shared<NameArena>();
    NameArena::Cursor cursor(*names);
    std::vector<Folder> folders;
    std::unordered_map<std::string_view, std::uint32_t> folderIds;
    std::vector<Record> records;
    records.reserve(items.size());
    for (const auto &item : items) {
        const std::string_view folderPath = PathBytes::parentPath(item.path);
        auto [it, inserted] =
            folderIds.try_emplace(folderPath, static_cast<std::uint32_t>(folders.size()));
        if (inserted) {
            const auto id = static_cast<std::uint32_t>(folders.size());
            folders.push_back(Folder{id, cursor.append(folderPath)});
        }
        records.push_back(Record{
            item.size, it->second | (static_cast<std::uint32_t>(item.category) << kCategoryShift),
            cursor.append(item.name())});
    }
    return FileTable(std::move(names), std::move(folders), std::move(records));
}

std::string FileTable::folderPath(std::uint32_t folder) const {
    const auto &folders = *folders_;
    std::vector<std::string_view> parts;
    while (folders[folder].parent != folder) {
        parts.push_back(names_->at(folders[folder].name));
        folder = folders[folder].parent;
    }
    std::string out(names_->at(folders[folder].name));
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (out.empty() || out.back() != '/')
            out.push_back('/');
        out.append(*it);
    }
    return out;
}

std::string_view FileTable::parentNameAt(std::size_t i) const {
    const auto folder = records_[i].folderAndCategory & kFolderMask;
    const Folder &f = (*folders_)[folder];
    const std::string_view name = names_->at(f.name);
    return f.parent == folder ? PathBytes::lastComponent(name) : name;
}

std::string FileTable::pathAt(std::size_t i) const {
    return PathBytes::appending(folderPath(records_[i].folderAndCategory & kFolderMask), nameAt(i));
}

FileItem FileTable::itemAt(std::size_t i) const {
    return FileItem{pathAt(i), sizeAt(i), categoryAt(i)};
}

std::optional<std::size_t> FileTable::indexOf(std::string_view path) const {
    const std::string_view name = PathBytes::lastComponent(path);
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (nameAt(i) == name && pathAt(i) == path)
            return i;
    return std::nullopt;
}

namespace {
using LinkedName = FileTable::LinkedName;

// The records of files with several names, with their names' offsets before a new layout.
std::vector<std::pair<std::size_t, std::uint32_t>>
linkedRecords(const PageVector<FileTable::Record> &records, bool any) {
    std::vector<std::pair<std::size_t, std::uint32_t>> out;
    if (!any)
        return out;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].folderAndCategory & FileTable::kHasOtherNames)
            out.emplace_back(i, records[i].name);
    return out;
}

bool byName(const LinkedName &a, const LinkedName &b) {
    return a.name < b.name;
}

// The side table keyed by the records' new name offsets.
std::vector<LinkedName> remapped(std::vector<LinkedName> linked,
                                 const std::vector<std::pair<std::size_t, std::uint32_t>> &before,
                                 const PageVector<FileTable::Record> &after) {
    std::vector<std::uint32_t> names(linked.size());
    for (const auto &[i, old] : before) {
        const auto it =
            std::lower_bound(linked.begin(), linked.end(), LinkedName{old, 0, 0, 0}, byName);
        if (it != linked.end() && it->name == old)
            names[static_cast<std::size_t>(it - linked.begin())] = after[i].name;
    }
    for (std::size_t k = 0; k < linked.size(); ++k)
        linked[k].name = names[k];
    std::sort(linked.begin(), linked.end(), byName);
    return linked;
}
} // namespace

namespace {
constexpr std::size_t kRelayoutRounds = 8;

// Sorts the `m` record indices at `order`, whose names lie in one block, by their names' offsets
// in it: two radix passes of 10 bits; `spare` holds as many indices.
void radixByOffset(const FileTable::Record *records, std::uint32_t *order, std::uint32_t *spare,
                   std::size_t m) {
    constexpr unsigned kDigit = NameArena::kBlockBits / 2;
    constexpr std::uint32_t kMask = (1u << kDigit) - 1;
    std::uint32_t *from = order, *to = spare;
    for (const unsigned shift : {0u, kDigit}) {
        std::uint32_t count[(1u << kDigit) + 1] = {};
        for (std::size_t j = 0; j < m; ++j)
            ++count[((records[from[j]].name >> shift) & kMask) + 1];
        for (std::size_t d = 0; d < (1u << kDigit); ++d)
            count[d + 1] += count[d];
        for (std::size_t j = 0; j < m; ++j)
            to[count[(records[from[j]].name >> shift) & kMask]++] = from[j];
        std::swap(from, to);
    }
    // Two passes: the sorted indices are back at `order`.
}

// Block `b` of `arena` keeps only the names of records from `keepFrom` on, packed to its front
// in their order, and gives its free pages back. [first, last) are the block's records in the
// order of their names; returns how many of them are kept (moved to its front).
std::size_t closeGaps(NameArena &arena, std::size_t b, FileTable::Record *records,
                      std::uint32_t *first, std::uint32_t *last, std::size_t keepFrom) {
    char *base = arena.writableBlock(b);
    if (!base)
        return 0;
    std::size_t w = 0;
    std::uint32_t *kept = first;
    for (std::uint32_t *p = first; p != last; ++p) {
        if (*p < keepFrom)
            continue;
        FileTable::Record &r = records[*p];
        const std::size_t from = r.name & (kBlockSize - 1);
        const std::string_view name = arena.at(r.name);
        const std::size_t bytes = headerSize(name.size()) + name.size();
        std::memmove(base + w, base + from, bytes);
        r.name = static_cast<std::uint32_t>((b << NameArena::kBlockBits) | w);
        w += bytes;
        *kept++ = *p;
    }
    arena.releasePagesFrom(b, w);
    return static_cast<std::size_t>(kept - first);
}
} // namespace

FileTable FileTable::withNamesInRecordOrder(unsigned threads) && {
    // Another table reads these names too: they stay, and this one gets a copy.
    if (names_.use_count() != 1)
        return static_cast<const FileTable &>(*this).withNamesInRecordOrder();
    auto &arena = const_cast<NameArena &>(*names_);
    const auto linkedBefore = linkedRecords(records_, !linked_.empty());
    const std::size_t n = records_.size();
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, n / 65536));
    const std::size_t oldBlocks = arena.blockCount();

    // The records of each old block, in the order of their names in it. Temporary arrays come
    // from the kernel and go back to it, so that none stays resident after this.
    std::vector<std::vector<std::uint32_t>> counts(parts,
                                                   std::vector<std::uint32_t>(oldBlocks + 1, 0));
    onThreads(parts, static_cast<unsigned>(parts), [&](std::size_t k) noexcept {
        for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i)
            ++counts[k][records_[i].name >> NameArena::kBlockBits];
    });
    std::vector<std::uint32_t> blockStart(oldBlocks + 1, 0);
    for (std::size_t b = 0, at = 0; b <= oldBlocks; ++b) {
        blockStart[b] = static_cast<std::uint32_t>(at);
        for (std::size_t k = 0; k < parts; ++k) {
            const std::uint32_t c = counts[k][b];
            counts[k][b] = static_cast<std::uint32_t>(at); // where part k's records of b go
            at += c;
        }
    }
    PageBlock<std::uint32_t> byName = allocatePages<std::uint32_t>(std::max<std::size_t>(n, 1));
    onThreads(parts, static_cast<unsigned>(parts), [&](std::size_t k) noexcept {
        for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i)
            byName[counts[k][records_[i].name >> NameArena::kBlockBits]++] =
                static_cast<std::uint32_t>(i);
    });
    counts = {};
    std::atomic<bool> outOfMemory{false};
    onThreads(parts, static_cast<unsigned>(parts), [&](std::size_t k) noexcept {
        try {
            const std::size_t first = oldBlocks * k / parts, last = oldBlocks * (k + 1) / parts;
            std::size_t most = 1;
            for (std::size_t b = first; b < last; ++b)
                most = std::max<std::size_t>(most, blockStart[b + 1] - blockStart[b]);
            PageBlock<std::uint32_t> spare = allocatePages<std::uint32_t>(most);
            for (std::size_t b = first; b < last; ++b)
                radixByOffset(records_.data(), byName.get() + blockStart[b], spare.get(),
                              blockStart[b + 1] - blockStart[b]);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    });
    if (outOfMemory)
        return std::move(*this); // nothing changed yet: it stays as it is
    std::vector<std::uint32_t> blockEnd(blockStart.begin() + 1, blockStart.end());

    // Folders first: their old names are then no longer needed.
    std::vector<std::uint32_t> folderNames(folders_->size());
    {
        NameArena::Cursor cursor(arena);
        for (std::size_t j = 0; j < folderNames.size(); ++j)
            if ((folderNames[j] = cursor.append(arena.at((*folders_)[j].name))) ==
                NameArena::kInvalid)
                return std::move(*this); // no room for a second layout: it stays as it is
    }
    auto folders = folders_.use_count() == 1
                       ? std::move(const_cast<std::vector<Folder> &>(*folders_))
                       : *folders_;
    for (std::size_t j = 0; j < folders.size(); ++j)
        folders[j].name = folderNames[j];
    folderNames = {};

    // An eighth of the records at a time: their names are copied to new blocks in record
    // order, then every old block closes the gaps they left and gives its free pages back. So
    // at most an eighth of the names exists twice, never all of them.
    std::atomic<bool> stopped{false};
    // One writer for each part, through every round: no partly filled block left per round.
    std::vector<NameArena::Cursor> cursors(parts, NameArena::Cursor(arena));
    for (std::size_t round = 0; round < kRelayoutRounds && !stopped; ++round) {
        const std::size_t lo = n * round / kRelayoutRounds;
        const std::size_t hi = n * (round + 1) / kRelayoutRounds;
        onThreads(parts, static_cast<unsigned>(parts), [&](std::size_t k) noexcept {
            try {
                NameArena::Cursor &cursor = cursors[k];
                for (std::size_t i = lo + (hi - lo) * k / parts;
                     i < lo + (hi - lo) * (k + 1) / parts; ++i) {
                    const std::uint32_t offset = cursor.append(arena.at(records_[i].name));
                    if (offset == NameArena::kInvalid)
                        return stopped.store(true);
                    records_[i].name = offset;
                }
            } catch (const std::bad_alloc &) {
                stopped = true;
            }
        });
        if (stopped)
            break; // each record names a whole copy, old or new: the table stays whole
        if (hi < n) {
            onThreads(parts, static_cast<unsigned>(parts), [&](std::size_t k) noexcept {
                for (std::size_t b = oldBlocks * k / parts; b < oldBlocks * (k + 1) / parts; ++b)
                    blockEnd[b] = blockStart[b] + closeGaps(arena, b, records_.data(),
                                                            byName.get() + blockStart[b],
                                                            byName.get() + blockEnd[b], hi);
            });
        }
    }
    if (!stopped)
        for (std::size_t b = 0; b < oldBlocks; ++b)
            arena.releaseBlock(b);
    byName.reset();
    FileTable out(std::move(names_), std::move(folders), std::move(records_));
    out.linked_ = remapped(std::move(linked_), linkedBefore, out.records_);
    out.totals_ = std::move(totals_);
    return out;
}

FileTable FileTable::withNamesInRecordOrder() const & {
    auto names = std::make_shared<NameArena>();
    NameArena::Cursor cursor(*names);
    PageVector<Record> records = records_;
    std::vector<Folder> folders = *folders_;
    // One writer packs at least as tightly as the walk's many, so this cannot run out of
    // room; should it ever, the table stays as it was.
    for (Record &r : records)
        if ((r.name = cursor.append(names_->at(r.name))) == NameArena::kInvalid)
            return *this;
    for (Folder &f : folders)
        if ((f.name = cursor.append(names_->at(f.name))) == NameArena::kInvalid)
            return *this;
    FileTable out(std::move(names), std::move(folders), std::move(records));
    out.linked_ = remapped(linked_, linkedRecords(records_, !linked_.empty()), out.records_);
    out.totals_ = totals_;
    return out;
}

void FileTable::identify(const std::vector<Identity> &identities) {
    std::vector<Identity> sorted = identities;
    std::sort(sorted.begin(), sorted.end(), [](const Identity &a, const Identity &b) {
        return std::tie(a.device, a.inode, a.record) < std::tie(b.device, b.inode, b.record);
    });
    linked_.reserve(linked_.size() + sorted.size());
    for (std::size_t begin = 0; begin < sorted.size();) {
        std::size_t end = begin + 1;
        while (end < sorted.size() && sorted[end].device == sorted[begin].device &&
               sorted[end].inode == sorted[begin].inode)
            ++end;
        // The first name in path byte order carries the size, whoever saw it first.
        std::size_t carrier = sorted[begin].record;
        if (end - begin > 1) {
            std::string first = pathAt(carrier);
            for (std::size_t k = begin + 1; k < end; ++k) {
                std::string path = pathAt(sorted[k].record);
                if (path < first) {
                    first = std::move(path);
                    carrier = sorted[k].record;
                }
            }
        }
        for (std::size_t k = begin; k < end; ++k) {
            Record &r = records_[sorted[k].record];
            r.folderAndCategory |= kHasOtherNames;
            if (sorted[k].record != carrier)
                r.folderAndCategory |= kCountedElsewhere;
            linked_.push_back(
                LinkedName{r.name, sorted[k].linkCount, sorted[k].device, sorted[k].inode});
        }
        begin = end;
    }
    std::sort(linked_.begin(), linked_.end(), byName);
}

void FileTable::markUnreadable(const std::vector<std::uint32_t> &unreadable,
                               const std::vector<std::uint32_t> &troubled) {
    for (const std::uint32_t f : unreadable)
        if (f < totals_.size())
            totals_[f].flags |= kUnreadableItself | kUnreadableBelow;
    for (const std::uint32_t f : troubled)
        if (f < totals_.size())
            totals_[f].flags |= kUnreadableBelow;
}

void FileTable::computeFolderTotals(const std::vector<std::uint32_t> &unreadable,
                                    const std::vector<std::uint32_t> &troubled, unsigned threads) {
    totals_.assign(folders_->size(), FolderTotal{});
    markUnreadable(unreadable, troubled);
    sumFolders(threads);
}

void FileTable::computeFolderTotals(const std::vector<std::uint32_t> &unreadable,
                                    const std::vector<std::uint32_t> &troubled,
                                    std::vector<FolderTotal> own) {
    own.resize(folders_->size());
    for (FolderTotal &t : own)
        t.flags = 0;
    totals_ = std::move(own);
    markUnreadable(unreadable, troubled);
    addToParents();
}

void FileTable::sumFolders(unsigned threads) {
    std::vector<FolderTotal> &totals = totals_;
    for (FolderTotal &t : totals)
        t.size = 0, t.files = 0;
    const std::size_t n = records_.size();
    const std::size_t parts =
        std::max<std::size_t>(1, std::min<std::size_t>(threads, n / (64 * 1024)));
    // Each part adds its files' sizes to their own folders; parts meet only where one folder's
    // listing was shared out, so the atomic additions rarely contend.
    const auto sum = [&](std::size_t begin, std::size_t end) noexcept {
        for (std::size_t i = begin; i < end; ++i) {
            const Record &r = records_[i];
            if (r.folderAndCategory & kCountedElsewhere)
                continue;
            FolderTotal &t = totals[r.folderAndCategory & kFolderMask];
            std::atomic_ref(t.size).fetch_add(r.size, std::memory_order_relaxed);
            std::atomic_ref(t.files).fetch_add(1, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> helpers;
    std::size_t k = 1;
    for (; k < parts; ++k) {
        try {
            helpers.emplace_back(sum, n * k / parts, n * (k + 1) / parts);
        } catch (const std::exception &) {
            break; // no thread (or no memory for one): this one sums the rest
        }
    }
    sum(0, n / parts);
    for (; k < parts; ++k)
        sum(n * k / parts, n * (k + 1) / parts);
    for (auto &t : helpers)
        t.join();
    addToParents();
}

void FileTable::addToParents() {
    std::vector<FolderTotal> &totals = totals_;
    // A folder's parent comes before it: one pass from the deepest ids up adds each folder to
    // its parent after everything below it was added to it.
    const auto &folders = *folders_;
    for (std::size_t f = totals.size(); f-- > 0;) {
        const std::uint32_t parent = folders[f].parent;
        if (parent == f || parent >= totals.size())
            continue;
        FolderTotal &p = totals[parent];
        p.size = saturatingAdd(p.size, totals[f].size);
        p.files += totals[f].files;
        if (!(totals[f].flags & kGone))
            p.flags |= totals[f].flags & kUnreadableBelow;
    }
}

std::optional<std::uint32_t> FileTable::folderOf(std::string_view path) const {
    const std::string_view name = PathBytes::lastComponent(path);
    for (std::uint32_t f = 0; f < folders_->size(); ++f)
        if ((totals_.empty() || !(totals_[f].flags & kGone)) && folderNameOf(f) == name &&
            folderPath(f) == path)
            return f;
    return std::nullopt;
}

std::vector<std::size_t> FileTable::removeFolder(std::uint32_t folder) {
    const auto &folders = *folders_;
    std::vector<char> below(folders.size(), 0);
    below[folder] = 1;
    for (std::size_t f = folder + 1; f < folders.size(); ++f)
        if (folders[f].parent != f && below[folders[f].parent])
            below[f] = 1;
    std::vector<LinkedName> carried;
    std::vector<std::uint32_t> goneNames;
    for (const Record &r : records_) {
        if (!below[r.folderAndCategory & kFolderMask] || !(r.folderAndCategory & kHasOtherNames))
            continue;
        goneNames.push_back(r.name);
        if (const LinkedName *l = linkedNameOf(r.name);
            l && !(r.folderAndCategory & kCountedElsewhere))
            carried.push_back(*l);
    }
    std::vector<std::size_t> removed;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (below[records_[i].folderAndCategory & kFolderMask])
            removed.push_back(i);
        else
            records_[kept++] = records_[i];
    }
    records_.shrink(kept);
    std::sort(goneNames.begin(), goneNames.end());
    std::erase_if(linked_, [&](const LinkedName &l) {
        return std::binary_search(goneNames.begin(), goneNames.end(), l.name);
    });
    passOnSizes(carried);
    if (totals_.empty())
        return removed;
    for (std::size_t f = 0; f < folders.size(); ++f)
        if (below[f])
            totals_[f].flags = kGone;
    sumFolders(1);
    return removed;
}

// The sizes `carried` by names now gone pass to the first remaining name of each file, in path
// byte order; returns the records that carry them now.
std::vector<std::size_t> FileTable::passOnSizes(const std::vector<LinkedName> &carried) {
    std::vector<std::size_t> out;
    if (carried.empty())
        return out;
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    std::map<Key, std::pair<std::size_t, std::string>> next;
    for (const LinkedName &l : carried)
        next.try_emplace(Key{l.device, l.inode});
    for (std::size_t j = 0; j < records_.size(); ++j) {
        if (!(records_[j].folderAndCategory & kCountedElsewhere))
            continue;
        const LinkedName *other = linkedNameOf(records_[j].name);
        if (!other)
            continue;
        const auto it = next.find(Key{other->device, other->inode});
        if (it == next.end())
            continue;
        std::string path = pathAt(j);
        if (it->second.second.empty() || path < it->second.second)
            it->second = {j, std::move(path)};
    }
    for (const auto &[key, best] : next) {
        if (best.second.empty())
            continue;
        records_[best.first].folderAndCategory &= ~kCountedElsewhere;
        out.push_back(best.first);
    }
    return out;
}

const LinkedName *FileTable::linkedNameOf(std::uint32_t name) const {
    const auto it =
        std::lower_bound(linked_.begin(), linked_.end(), LinkedName{name, 0, 0, 0}, byName);
    return it != linked_.end() && it->name == name ? &*it : nullptr;
}

std::uint32_t FileTable::linkCountAt(std::size_t i) const {
    if (!(records_[i].folderAndCategory & kHasOtherNames))
        return 1;
    const LinkedName *linked = linkedNameOf(records_[i].name);
    return linked ? linked->linkCount : 1;
}

std::int64_t FileTable::countedSize() const {
    std::int64_t sum = 0;
    for (const Record &r : records_)
        if (!(r.folderAndCategory & kCountedElsewhere))
            sum = saturatingAdd(sum, r.size);
    return sum;
}

std::string_view FileTable::folderNameOf(std::uint32_t folder) const {
    const Folder &f = (*folders_)[folder];
    const std::string_view name = names_->at(f.name);
    return f.parent == folder ? PathBytes::lastComponent(name) : name;
}

void FileTable::addToFolders(std::uint32_t folder, std::int64_t size, std::int64_t files) {
    if (totals_.empty())
        return;
    for (;;) {
        FolderTotal &t = totals_[folder];
        t.size += size;
        t.files = static_cast<std::uint32_t>(t.files + files);
        const std::uint32_t parent = (*folders_)[folder].parent;
        if (parent == folder)
            return;
        folder = parent;
    }
}

void FileTable::removeAt(std::size_t i) {
    const Record removed = records_[i];
    const bool counted = countsAt(i);
    if (counted)
        addToFolders(removed.folderAndCategory & kFolderMask, -removed.size, -1);
    records_.erase(records_.begin() + std::ptrdiff_t(i));
    if (!(removed.folderAndCategory & kHasOtherNames))
        return;
    const LinkedName *gone = linkedNameOf(removed.name);
    if (!gone)
        return;
    const LinkedName identity = *gone;
    linked_.erase(linked_.begin() + (gone - linked_.data()));
    if (!counted)
        return;
    for (const std::size_t j : passOnSizes({identity}))
        addToFolders(folderAt(j), records_[j].size, 1);
}

namespace {
using Record = FileTable::Record;
constexpr std::ptrdiff_t kSequentialBelow = 32 * 1024;
constexpr std::ptrdiff_t kParallelSplitFrom = 512 * 1024;
constexpr std::size_t kMostSplitThreads = 64;

// std::partition on `threads` threads: each splits a slice of its own, then the elements on
// the wrong side of the whole split are swapped pairwise, in equal shares. Returns the split.
// Nothing here allocates: it runs on the sort's threads, where nothing may throw.
template <typename Pred>
Record *parallelPartition(Record *begin, Record *end, const Pred &pred, std::size_t threads) {
    threads = std::min(threads, kMostSplitThreads);
    const std::size_t n = static_cast<std::size_t>(end - begin);
    std::array<Record *, kMostSplitThreads> middle{};
    onThreads(threads, threads, [&](std::size_t k) noexcept {
        middle[k] = std::partition(begin + n * k / threads, begin + n * (k + 1) / threads, pred);
    });
    std::size_t left = 0;
    for (std::size_t k = 0; k < threads; ++k)
        left += static_cast<std::size_t>(middle[k] - (begin + n * k / threads));
    Record *const split = begin + left;
    // The runs that are on the wrong side: false ones before the split, true ones after it.
    struct Run {
        Record *first;
        std::size_t length;
    };
    std::array<Run, kMostSplitThreads> wrongBefore{}, wrongAfter{};
    std::size_t before = 0, after = 0, wrong = 0;
    for (std::size_t k = 0; k < threads; ++k) {
        Record *const b = begin + n * k / threads, *const e = begin + n * (k + 1) / threads;
        if (Record *const to = std::min(e, split); middle[k] < to) {
            wrongBefore[before++] = {middle[k], static_cast<std::size_t>(to - middle[k])};
            wrong += static_cast<std::size_t>(to - middle[k]);
        }
        if (Record *const from = std::max(b, split); from < middle[k])
            wrongAfter[after++] = {from, static_cast<std::size_t>(middle[k] - from)};
    }
    // The i-th wrong element before the split trades places with the i-th after it.
    const auto at = [](const std::array<Run, kMostSplitThreads> &runs, std::size_t i) {
        std::size_t r = 0;
        while (i >= runs[r].length)
            i -= runs[r++].length;
        return std::pair{r, i};
    };
    onThreads(threads, threads, [&](std::size_t k) noexcept {
        const std::size_t from = wrong * k / threads, to = wrong * (k + 1) / threads;
        if (from == to)
            return;
        auto [rb, ib] = at(wrongBefore, from);
        auto [ra, ia] = at(wrongAfter, from);
        for (std::size_t i = from; i < to; ++i) {
            std::swap(wrongBefore[rb].first[ib], wrongAfter[ra].first[ia]);
            if (++ib == wrongBefore[rb].length)
                ++rb, ib = 0;
            if (++ia == wrongAfter[ra].length)
                ++ra, ia = 0;
        }
    });
    return split;
}

void sortRange(Record *begin, Record *end, int depth, std::size_t threads) {
    const auto larger = [](const Record &a, const Record &b) { return a.size > b.size; };
    const std::ptrdiff_t n = end - begin;
    if (depth <= 0 || n < kSequentialBelow) {
        std::sort(begin, end, larger);
        return;
    }
    // Median of nine samples as the pivot; a three-way split, because many files share a size.
    std::int64_t sample[9];
    for (int k = 0; k < 9; ++k)
        sample[k] = begin[(n - 1) * k / 8].size;
    std::nth_element(sample, sample + 4, sample + 9);
    const std::int64_t pivot = sample[4];
    const auto above = [&](const Record &r) { return r.size > pivot; };
    const auto equal = [&](const Record &r) { return r.size == pivot; };
    // The first splits of a large table would leave all but one thread waiting: they are
    // shared out too.
    const bool shared = threads > 1 && n >= kParallelSplitFrom;
    Record *equalBegin =
        shared ? parallelPartition(begin, end, above, threads) : std::partition(begin, end, above);
    Record *equalEnd = shared ? parallelPartition(equalBegin, end, equal, threads)
                              : std::partition(equalBegin, end, equal);
    const std::size_t half = std::max<std::size_t>(1, threads / 2);
    std::thread left;
    try {
        left = std::thread([=] { sortRange(begin, equalBegin, depth - 1, half); });
    } catch (const std::system_error &) {
        // No thread to be had: this one sorts both halves, to the same order.
        sortRange(begin, equalBegin, depth - 1, half);
    }
    sortRange(equalEnd, end, depth - 1, std::max<std::size_t>(1, threads - half));
    if (left.joinable())
        left.join();
}
} // namespace

void FileTable::sortBySizeDescending(Record *begin, Record *end, unsigned threads) {
    int depth = 0;
    while ((1u << depth) < threads)
        ++depth;
    sortRange(begin, end, depth + 1, std::max(1u, threads));
}

} // namespace moravik

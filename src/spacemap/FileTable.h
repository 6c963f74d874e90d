#pragma once
// The compact form of a scan's files: 16 bytes a file plus its name once, folders stored once as
// parent index + name. A FileItem is built on demand and has the value semantics of a stored one.

#include "spacemap/FileCategory.h"
#include "spacemap/FileItem.h"
#include "platform/PageBlock.h"
#include "spacemap/PageVector.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moravik {

// Byte strings that never move once written, addressed by 32-bit offsets. Writers reserve whole
// blocks, so several threads can fill one arena at once, each in blocks of its own.
class NameArena {
public:
    static constexpr unsigned kBlockBits = 20; // 1 MiB blocks; untouched pages cost nothing
    static constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kBlockBits);
    static constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;

    NameArena();
    ~NameArena();
    NameArena(const NameArena &) = delete;
    NameArena &operator=(const NameArena &) = delete;

    // One writer's position in the arena. Only one thread uses a cursor.
    class Cursor {
    public:
        explicit Cursor(NameArena &arena) : arena_(&arena) {}
        // The offset of the stored copy, or kInvalid when the arena is full.
        // Inline for the common name: short, and room on the pages already asked for.
        std::uint32_t append(std::string_view bytes) {
            if (bytes.size() >= 255 || used_ + 1 + bytes.size() > populated_)
                return appendElsewhere(bytes);
            const auto offset = base_ + static_cast<std::uint32_t>(used_);
            char *p = block_ + used_;
            *p = static_cast<char>(bytes.size());
            std::memcpy(p + 1, bytes.data(), bytes.size());
            used_ += 1 + bytes.size();
            return offset;
        }

        // Gives back the pages asked for ahead and not written: a writer that is done leaves
        // no more than its last page. Appending afterwards asks for them again.
        void releaseUnwritten();

    private:
        std::uint32_t appendElsewhere(std::string_view bytes);

        NameArena *arena_;
        char *block_ = nullptr;
        std::uint32_t base_ = 0;
        std::size_t used_ = 0;
        std::size_t populated_ = 0; // bytes of the block asked for at once, not fault by fault
    };

    // Blocks handed out so far, at most kMaxBlocks.
    std::size_t blockCount() const {
        return std::min(nextBlock_->load(std::memory_order_relaxed), kMaxBlocks);
    }

    // For a new layout of the names in the same arena: a block to rewrite in place, the pages
    // of a block from `bytes` on given back (reading there then gives zeros), a block freed.
    char *writableBlock(std::size_t b) { return blocks_[b].get(); }
    void releasePagesFrom(std::size_t b, std::size_t bytes);
    void releaseBlock(std::size_t b) { blocks_[b].reset(); }

    // Inline: a search reads every name through it.
    std::string_view at(std::uint32_t offset) const {
        const char *p = blocks_[offset >> kBlockBits].get() + (offset & ((1u << kBlockBits) - 1));
        std::size_t length = static_cast<unsigned char>(*p++);
        if (length == 255) {
            length = static_cast<unsigned char>(p[0]) |
                     (static_cast<std::size_t>(static_cast<unsigned char>(p[1])) << 8);
            p += 2;
        }
        return {p, length};
    }

private:
    std::unique_ptr<PageBlock<char>[]> blocks_;
    std::unique_ptr<std::atomic<std::size_t>> nextBlock_;
};

// Building one from elsewhere (an import): fill a NameArena with every name; list the folders
// so that a folder's parent comes before it (a root names its full path and is its own parent);
// one Record per file, its name appended for it alone. Then identify() the files with several
// names, computeFolderTotals(), and sortBySizeDescending().
class FileTable {
public:
    struct Record {
        std::int64_t size;
        // Folder id in the low 27 bits, then kCountedElsewhere, kHasOtherNames, and the
        // category in the top 3.
        std::uint32_t folderAndCategory;
        std::uint32_t name; // offset in the arena: unique to the record
    };
    struct Folder {
        std::uint32_t parent; // equal to its own index for a folder whose name is a full path
        std::uint32_t name;
    };
    static constexpr unsigned kCategoryShift = 29;
    // The file has other names (FileIdentity.h).
    static constexpr std::uint32_t kHasOtherNames = 1u << 28;
    // ...and one of them carries its size in every total: this name counts nothing.
    static constexpr std::uint32_t kCountedElsewhere = 1u << 27;
    static constexpr std::uint32_t kFolderMask = kCountedElsewhere - 1;

    // A file with other names, as the walk saw it under the record at `record`.
    struct Identity {
        std::size_t record;
        std::uint64_t device;
        std::uint64_t inode;
        std::uint32_t linkCount;
    };
    // What the table keeps of it, found by the record's name offset.
    struct LinkedName {
        std::uint32_t name;
        std::uint32_t linkCount;
        std::uint64_t device;
        std::uint64_t inode;
    };

    // A folder's cumulative figures: every file below it, each counted once.
    struct FolderTotal {
        std::int64_t size = 0;
        std::uint32_t files = 0;
        std::uint32_t flags = 0;
    };
    static constexpr std::uint32_t kUnreadableBelow = 1; // it, or something below, not read
    static constexpr std::uint32_t kUnreadableItself = 2;
    static constexpr std::uint32_t kGone = 4; // moved to the Trash with everything below

    FileTable();
    FileTable(std::shared_ptr<const NameArena> names, std::vector<Folder> folders,
              PageVector<Record> records);
    static FileTable fromItems(const std::vector<FileItem> &items);

    // Marks the files with several names and chooses, among each file's names in the table,
    // the first in path byte order to carry its size. Records must not have moved since the
    // identities were taken.
    void identify(const std::vector<Identity> &identities);
    // Sums every folder's files, each once, into its own and every enclosing folder's total,
    // on up to `threads` threads; `unreadable` folders could not be read (or not to the end),
    // `troubled` folders hold an entry that could not be read.
    void computeFolderTotals(const std::vector<std::uint32_t> &unreadable,
                             const std::vector<std::uint32_t> &troubled, unsigned threads);
    // The same from `own`, each folder's own files (size and count; flags ignored) summed where
    // they were found (a scan's workers), so that the totals need no pass over every record:
    // together they hold every file that counts (countsAt) exactly once.
    void computeFolderTotals(const std::vector<std::uint32_t> &unreadable,
                             const std::vector<std::uint32_t> &troubled,
                             std::vector<FolderTotal> own);
    // Largest first, on up to `threads` threads.
    void sortBySizeDescending(unsigned threads) {
        sortBySizeDescending(records_.begin(), records_.end(), threads);
    }

    // Does the record count in totals (it is not a further name of a file counted elsewhere)?
    bool countsAt(std::size_t i) const {
        return (records_[i].folderAndCategory & kCountedElsewhere) == 0;
    }
    // How many names the file has (1 for the common file).
    std::uint32_t linkCountAt(std::size_t i) const;
    // The sum of every file once.
    std::int64_t countedSize() const;

    std::size_t folderCount() const { return folders_->size(); }
    std::uint32_t folderAt(std::size_t i) const {
        return records_[i].folderAndCategory & kFolderMask;
    }
    std::uint32_t parentOf(std::uint32_t folder) const { return (*folders_)[folder].parent; }
    std::string_view folderNameOf(std::uint32_t folder) const;
    std::string folderPathOf(std::uint32_t folder) const { return folderPath(folder); }
    bool hasFolderTotals() const { return !totals_.empty(); }
    const FolderTotal &folderTotal(std::uint32_t folder) const { return totals_[folder]; }
    const std::vector<LinkedName> &linkedNames() const { return linked_; }

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    std::int64_t sizeAt(std::size_t i) const { return records_[i].size; }
    FileCategory categoryAt(std::size_t i) const {
        return static_cast<FileCategory>(records_[i].folderAndCategory >> kCategoryShift);
    }
    std::string_view nameAt(std::size_t i) const { return names_->at(records_[i].name); }
    std::string_view parentNameAt(std::size_t i) const;
    std::string pathAt(std::size_t i) const;
    FileItem itemAt(std::size_t i) const;

    std::optional<std::size_t> indexOf(std::string_view path) const;
    // Takes a file's row out; a size it carried passes to the next of its names in the table.
    void removeAt(std::size_t i);
    // Takes out every file below `folder` and marks it and its sub-folders gone (kGone);
    // returns the indices the removed records had, in increasing order.
    std::vector<std::size_t> removeFolder(std::uint32_t folder);
    // The folder whose full path is `path`, if the table has it.
    std::optional<std::uint32_t> folderOf(std::string_view path) const;

    const PageVector<Record> &records() const { return records_; }

    // The same table with its names rewritten in record order, so that a pass over every name
    // (the search) reads memory front to back instead of jumping across the walk's blocks.
    FileTable withNamesInRecordOrder() const &;
    // The same, taking this table's records and folders instead of copying them, on up to
    // `threads` threads: each lays out a contiguous run of records.
    FileTable withNamesInRecordOrder(unsigned threads) &&;

    // Largest first, on up to `threads` threads. The order among equal sizes is not fixed.
    static void sortBySizeDescending(std::vector<Record> &records, unsigned threads) {
        sortBySizeDescending(records.data(), records.data() + records.size(), threads);
    }
    static void sortBySizeDescending(Record *begin, Record *end, unsigned threads);

private:
    std::string folderPath(std::uint32_t folder) const;
    const LinkedName *linkedNameOf(std::uint32_t name) const;
    void addToFolders(std::uint32_t folder, std::int64_t size, std::int64_t files);
    // Every folder's size and file count summed again, its flags kept.
    void sumFolders(unsigned threads);
    void markUnreadable(const std::vector<std::uint32_t> &unreadable,
                        const std::vector<std::uint32_t> &troubled);
    // Adds every folder's total to its parent's, from the deepest ids up.
    void addToParents();
    std::vector<std::size_t> passOnSizes(const std::vector<LinkedName> &carried);

    std::shared_ptr<const NameArena> names_;
    std::shared_ptr<const std::vector<Folder>> folders_;
    PageVector<Record> records_;
    std::vector<LinkedName> linked_;  // by name offset
    std::vector<FolderTotal> totals_; // one for each folder, or none
};

} // namespace moravik

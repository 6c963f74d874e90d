#pragma once
// The compact form of a scan's files: 16 bytes a file plus its name once, folders stored once as
// parent index + name. A FileItem is built on demand and has the value semantics of a stored one.

#include "spacemap/FileCategory.h"
#include "spacemap/FileItem.h"
#include "platform/PageBlock.h"

#include <atomic>
#include <cstdint>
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
        std::uint32_t append(std::string_view bytes);

    private:
        NameArena *arena_;
        char *block_ = nullptr;
        std::uint32_t base_ = 0;
        std::size_t used_ = 0;
    };

    // Blocks handed out so far, at most kMaxBlocks.
    std::size_t blockCount() const {
        return std::min(nextBlock_->load(std::memory_order_relaxed), kMaxBlocks);
    }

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

class FileTable {
public:
    struct Record {
        std::int64_t size;
        std::uint32_t folderAndCategory; // folder id in the low 29 bits, category in the top 3
        std::uint32_t name;              // offset in the arena
    };
    struct Folder {
        std::uint32_t parent; // equal to its own index for a folder whose name is a full path
        std::uint32_t name;
    };
    static constexpr unsigned kCategoryShift = 29;
    static constexpr std::uint32_t kFolderMask = (1u << kCategoryShift) - 1;

    FileTable();
    FileTable(std::shared_ptr<const NameArena> names, std::vector<Folder> folders,
              std::vector<Record> records);
    static FileTable fromItems(const std::vector<FileItem> &items);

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
    void removeAt(std::size_t i);

    const std::vector<Record> &records() const { return records_; }

    // The same table with its names rewritten in record order, so that a pass over every name
    // (the search) reads memory front to back instead of jumping across the walk's blocks.
    FileTable withNamesInRecordOrder() const &;
    // The same, taking this table's records and folders instead of copying them, on up to
    // `threads` threads: each lays out a contiguous run of records.
    FileTable withNamesInRecordOrder(unsigned threads) &&;

    // Largest first, on up to `threads` threads. The order among equal sizes is not fixed.
    static void sortBySizeDescending(std::vector<Record> &records, unsigned threads);

private:
    std::string folderPath(std::uint32_t folder) const;

    std::shared_ptr<const NameArena> names_;
    std::shared_ptr<const std::vector<Folder>> folders_;
    std::vector<Record> records_;
};

} // namespace moravik

#pragma once
// The folder view's index over a scan's table: each folder's sub-folders and files. Built once
// off the window's thread, in one pass over the files; opening a folder then costs only its own
// children. 4 bytes a file and 12 a folder.

#include "spacemap/FileTable.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace moravik {

class FolderIndex {
public:
    struct Child {
        bool isFolder;
        std::uint32_t index;  // a folder id, or a record index of the table
        std::int64_t size;    // a folder's total, a file's size
        std::int64_t counted; // what it adds to its parent's total
    };

    // One folder's children, merged on demand: a folder of a million files costs no list.
    class Children {
    public:
        std::size_t size() const { return subfolders_.size() + fileCount_; }
        bool empty() const { return size() == 0; }
        Child at(std::size_t row) const;
        // The row of the sub-folder `folder`, if it is one of these children.
        std::optional<std::size_t> rowOfFolder(std::uint32_t folder) const;

    private:
        friend class FolderIndex;
        const FileTable *table_ = nullptr;
        std::vector<Child> subfolders_;       // largest first
        std::vector<std::size_t> folderRows_; // the row of each, increasing
        const std::uint32_t *files_ = nullptr;
        std::size_t fileCount_ = 0;
    };

    FolderIndex() = default;
    // The table must keep its records as they are while the index is used. The files are
    // placed on up to `threads` threads.
    explicit FolderIndex(const FileTable &files, unsigned threads = 1);

    bool empty() const { return fileStart_.empty(); }
    // The same index after the table lost the records at `removed` (their indices before, in
    // increasing order): one pass, no sort, so the window's thread may do it.
    void removeRecords(const std::vector<std::size_t> &removed);
    // `folder`'s sub-folders (by their totals) and files, largest first; folders gone to the
    // Trash are left out.
    Children children(const FileTable &files, std::uint32_t folder) const;

private:
    std::vector<std::uint32_t> folderStart_, folders_; // sub-folders of f: [start[f], start[f+1])
    std::vector<std::uint32_t> fileStart_, files_;     // its record indices, largest first
};

} // namespace moravik

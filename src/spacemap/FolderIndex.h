#pragma once
// The folder view's index over a scan's table: each folder's sub-folders and files. Built once
// off the window's thread, in one pass over the files; opening a folder then costs only its own
// children. 4 bytes a file and 12 a folder.

#include "spacemap/FileTable.h"

#include <cstdint>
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

    FolderIndex() = default;
    // The table must keep its records as they are while the index is used.
    explicit FolderIndex(const FileTable &files);

    bool empty() const { return fileStart_.empty(); }
    // `folder`'s sub-folders (by their totals) and files, largest first; folders gone to the
    // Trash are left out.
    std::vector<Child> children(const FileTable &files, std::uint32_t folder) const;

private:
    std::vector<std::uint32_t> folderStart_, folders_; // sub-folders of f: [start[f], start[f+1])
    std::vector<std::uint32_t> fileStart_, files_;     // its record indices, largest first
};

} // namespace moravik

#pragma once

#include "platform/PathItem.h"
#include "spacemap/FileCategory.h"

namespace moravik {

// One regular file found by a scan, identified by its path (and so its file URL).
struct FileItem : PathItem {
    FileCategory category = FileCategory::other;

    friend bool operator==(const FileItem &, const FileItem &) = default;
};

} // namespace moravik

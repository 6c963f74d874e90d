#pragma once

#include "spacemap/FileCategory.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace moravik {

// One regular file found by a scan. The path is the file's bytes; its file URL is derived.
struct FileItem {
    std::string path;
    std::int64_t size = 0;
    FileCategory category = FileCategory::other;

    const std::string &id() const { return path; }
    std::string url() const;
    std::string_view name() const;   // the last component, extension included
    std::string_view parent() const; // the containing folder's own name

    friend bool operator==(const FileItem &, const FileItem &) = default;
};

} // namespace moravik

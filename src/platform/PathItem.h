#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace moravik {

// What every listed file or folder has: its path bytes, which are its identity, and a size in
// bytes. The name and folder are cut from the bytes; decode them only for display.
struct PathItem {
    std::string path;
    std::int64_t size = 0;

    const std::string &id() const { return path; }
    std::string url() const;         // file:// URI
    std::string_view name() const;   // the last component, extension included
    std::string_view parent() const; // the containing folder's own name

    friend bool operator==(const PathItem &, const PathItem &) = default;
};

} // namespace moravik

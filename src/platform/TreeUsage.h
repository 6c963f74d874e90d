#pragma once
// What the entries below a folder take on disk, read with GIO: links never followed, hidden
// entries counted like any other, each entry's allocated size (else its length). A file with
// several names is reported once per name it has there, with its identity, so that a caller
// adding several trees counts it once and can tell whether all of its names were among them.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace moravik::FileSystem {

struct NamedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t linkCount = 0; // > 1
    std::int64_t size = 0;
    bool operator==(const NamedFile &) const = default;
};

struct TreeUsage {
    std::int64_t size = 0;            // entries with one name, folders included
    std::vector<NamedFile> withNames; // one record per name of a file with several
    std::int64_t unreadable = 0;      // entries and folders that could not be read: not counted
    bool stopped = false;             // a stop was requested: entries were left out
};

// The entries below `folder` (not the folder itself). A folder missing altogether is an empty
// tree; an entry that vanishes while it is read weighs nothing. Reads the file system: may wait
// as long as it does. Checks `stop` between folders, and calls `progress` (when given) after
// each folder and every kProgressEntries entries, so that a caller can tell a slow tree from a
// mount that stopped answering.
inline constexpr int kProgressEntries = 1000;
TreeUsage treeUsage(const std::string &folder, std::stop_token stop = {},
                    const std::function<void()> &progress = {});

} // namespace moravik::FileSystem

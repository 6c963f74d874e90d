#pragma once
// Attributes of one entry, read without following a symbolic link.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

struct statx;

namespace moravik::FileSystem {

struct FileAttributes {
    bool isRegularFile = false;
    bool isSymbolicLink = false;
    bool isDirectory = false;
    std::optional<std::int64_t> fileSize;
    // st_blocks × 512 (Linux files have one data stream); absent when the file system does not
    // report blocks.
    std::optional<std::int64_t> allocatedSize;
    std::optional<timespec> modificationDate;
    std::optional<std::uint32_t> ownerId; // uid; absent when the listing did not ask for it
    // Identity: a file with more than one link has other names (FileIdentity.h).
    std::uint32_t linkCount = 1;
    std::uint64_t device = 0; // the file system the entry is on
    std::uint64_t inode = 0;  // 0 when the listing did not ask for it

    static FileAttributes fromStatx(const struct statx &st);
};

// The bytes a regular file takes on disk: the total allocated size, else the file size, else 0.
std::int64_t onDiskSize(const FileAttributes &attributes);

// Reads the entry at `path` itself (a link is described, not followed). Absent on failure, with
// errno left as the call set it.
std::optional<FileAttributes> readAttributes(const std::string &path);

// Something exists at `path`, links followed.
bool pathExists(const std::string &path);

// `path` with every link, "." and ".." resolved; absent when it does not exist.
std::optional<std::string> canonicalPath(const std::string &path);

} // namespace moravik::FileSystem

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
    // The file's identity and link count; absent when the listing did not ask for them.
    std::optional<std::uint64_t> device;
    std::optional<std::uint64_t> inode;
    std::optional<std::uint32_t> linkCount;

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

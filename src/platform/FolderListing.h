#pragma once
// A folder's direct children.

#include "platform/FileAttributes.h"

#include <optional>
#include <string>
#include <vector>

namespace moravik::FileSystem {

struct ChildEntry {
    std::string path;                         // the folder's path + "/" + the name's bytes
    std::optional<FileAttributes> attributes; // absent when the entry could not be read
};

// The children of `folder` in the order the file system lists them; hidden names (a leading
// dot) left out when asked. Absent when the folder cannot be opened or read, errno set.
std::optional<std::vector<ChildEntry>> listChildren(const std::string &folder, bool skipHidden);

} // namespace moravik::FileSystem

#pragma once
// Reading the test account's freedesktop Trash the way a file manager would, to check what the
// program moved there.

#include <QStringList>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace moravik::TestSupport {

bool exists(const std::string &path); // links not followed
std::string readFile(const std::string &path);
std::string percentDecoded(std::string_view text);

// $XDG_DATA_HOME/Trash.
std::string trashFolder();

// The original path the Trash recorded for the trashed entry `name`, decoded to bytes; empty
// when its .trashinfo is missing or malformed.
std::string recordedPath(const std::string &name);

// The allocated bytes of every entry below `folder`, links not followed, counted without the
// program's code: each (device, inode) once across the calls that share `seen`.
std::int64_t allocatedBytesOnce(const std::string &folder, std::set<std::pair<dev_t, ino_t>> &seen);

// GIO's own client, `gio trash ARGUMENTS`, on a private session bus (it needs gvfs); its
// standard output and error.
std::string gioTrash(const QStringList &arguments);

} // namespace moravik::TestSupport

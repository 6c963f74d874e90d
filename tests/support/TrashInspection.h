#pragma once
// Reading the test account's freedesktop Trash the way a file manager would, to check what the
// program moved there.

#include <QStringList>
#include <string>
#include <string_view>

namespace moravik::TestSupport {

bool exists(const std::string &path); // links not followed
std::string readFile(const std::string &path);
std::string percentDecoded(std::string_view text);

// $XDG_DATA_HOME/Trash.
std::string trashFolder();

// The original path the Trash recorded for the trashed entry `name`, decoded to bytes; empty
// when its .trashinfo is missing or malformed.
std::string recordedPath(const std::string &name);

// GIO's own client, `gio trash ARGUMENTS`, on a private session bus (it needs gvfs); its
// standard output and error.
std::string gioTrash(const QStringList &arguments);

} // namespace moravik::TestSupport

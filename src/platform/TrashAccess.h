#pragma once
// Whether the Trash can take an entry, asked beforehand.

#include <string>

namespace moravik::FileSystem {

// GIO's answer (access::can-trash) for the entry at `path`, a link itself: false where it makes
// no Trash (a tmpfs or other system-internal mount, a read-only file system, a folder the user
// may not change) and when the entry cannot be read. May wait as long as the file system does:
// not for the main thread.
bool canTrash(const std::string &path);

} // namespace moravik::FileSystem

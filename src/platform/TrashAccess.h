#pragma once
// Whether the Trash can take an entry, asked beforehand.

#include <string>

namespace moravik::FileSystem {

// GIO's answer (access::can-trash) for the entry at `path`, a link itself: false where it makes
// no Trash (a tmpfs or other system-internal mount, a read-only file system, a folder the user
// may not change), when the entry cannot be read, and for a name the Trash cannot record (see
// nameFitsTheTrash). May wait as long as the file system does: not for the main thread.
bool canTrash(const std::string &path);

// Whether the Trash can record the entry's name: it keeps the name's restore information in a
// file named after it plus ".trashinfo", written through a temporary file with 7 bytes more, so
// a name within 17 bytes of the longest a folder holds cannot go there (GIO fails, or leaves an
// empty info file, after the user has confirmed). Reads nothing from disk.
bool nameFitsTheTrash(const std::string &path);

} // namespace moravik::FileSystem

#pragma once
// What GIO's Trash would overwrite. g_file_trash reserves a name by creating its .trashinfo
// exclusively, then renames the item into files/ under that name: an entry left in files/
// without an info file (by a tool that stopped half-way) is replaced and lost. These read the
// Trash GIO would choose, so that such a move can be refused beforehand.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace moravik::FileSystem {

// The name GIO tries on its `attempt`-th try (from 1) for an item called `basename`: the name
// itself, then the number before the first dot ("a.tar.gz": "a.2.tar.gz"; "notas": "notas.2").
std::string trashName(std::string_view basename, int attempt);

// The Trash folders GIO may use for the entry at `path` whose lstat is `item`: the home Trash
// when it lies on the home folder's file system, else $topdir/.Trash/$uid and $topdir/.Trash-$uid
// at the top of its file system. Empty when the entry's folder cannot be resolved.
std::vector<std::string> trashFoldersFor(const std::string &path, const struct stat &item);

// The path in a Trash's files/ folder that a move of `path` would take and that already holds
// an entry, or absent when the move would replace nothing. Looks at the home Trash when `path`
// lies on the home folder's file system, else at both Trashes GIO may use at the top of its
// file system ($topdir/.Trash/$uid and $topdir/.Trash-$uid). A link is not followed.
std::optional<std::string> trashEntryInTheWay(const std::string &path);

} // namespace moravik::FileSystem

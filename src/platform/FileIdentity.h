#pragma once
// How totals count a file that has several names (hard links).
//
// A regular file whose link count is above one is one file with several names. Every total
// (the space map's total, its categories and folders, the home screen's categories, the junk
// sums) counts its size once, under one name found inside what was walked: the first of those
// names in the byte order of their full paths, whichever worker saw it first. Names outside the
// walked folder neither add nor take away: the file counts once while one name lies inside. In
// a walk over several roots each root counts it once. Every name stays a row of its own, with
// the file's size, and says how many names the file has; only the totals skip the others.
// Files with one link, the common case, are recorded nowhere else.

#include "platform/FileAttributes.h"

#include <compare>
#include <cstdint>

namespace moravik::FileSystem {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend auto operator<=>(const FileIdentity &, const FileIdentity &) = default;
};

inline bool hasOtherNames(const FileAttributes &a) {
    return a.isRegularFile && a.linkCount > 1;
}

inline FileIdentity identityOf(const FileAttributes &a) {
    return {a.device, a.inode};
}

} // namespace moravik::FileSystem

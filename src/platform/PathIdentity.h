#pragma once
// Which entries a path went through when it was listed, so that a later move can tell whether
// the path still leads to the same entry: a folder on the way swapped for a link (or for another
// folder) makes the same bytes name something else.

#include "platform/FileIdentity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moravik::FileSystem {

// `anchor` (a folder, opened as the environment names it: links in it are the user's choice),
// then every component of the path below it, the entry itself last, none of them a link but
// possibly the entry.
struct PathIdentity {
    std::string anchor;
    std::vector<FileIdentity> chain; // anchor first; empty when nothing was recorded
    friend bool operator==(const PathIdentity &, const PathIdentity &) = default;
};

enum class IdentityCheck {
    same,       // every component is the one recorded
    replaced,   // a component is another entry now, or a link where a folder was
    missing,    // a component is no longer there
    unreadable, // a component could not be looked at
};

// The identity of `path` below `anchor` (the anchor itself, or anchor + "/" + more), or absent
// when a component cannot be read or a folder on the way is a link.
std::optional<PathIdentity> recordIdentity(const std::string &anchor, const std::string &path);

// The identity of an entry directly inside the folder whose identity is `folder`, from the
// entry's own device and inode (as a listing read them).
PathIdentity childIdentity(const PathIdentity &folder, FileIdentity entry);

// Whether `path` still leads to what `expected` recorded, looked at component by component
// without following a link below the anchor.
IdentityCheck checkIdentity(const std::string &path, const PathIdentity &expected);

} // namespace moravik::FileSystem

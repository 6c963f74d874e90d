/*
 * Records the device and inode of the anchor and of each component below it, and later compares a
 * fresh walk with that record. recordIdentity and checkIdentity share walkIdentities, which opens
 * one component at a time relative to the descriptor of the one before, so a folder renamed during
 * the walk does not redirect it. The two differ in the visitor they pass: one appends to the
 * chain, the other compares with it. The answer holds for the moment of the walk, as no descriptor
 * is kept afterwards.
 */
#include "platform/PathIdentity.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace moravik::FileSystem {

namespace {

// Device and inode need no fresh answer from the file system: a cached one is as true.
std::optional<FileIdentity> identityOf(int fd) {
    struct statx st {};
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so a link opened with
    // O_NOFOLLOW is described, not its target.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &st) != 0 ||
        !(st.stx_mask & STATX_INO))
        return std::nullopt;
    return FileIdentity{::makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
}

// The components of `path` below `anchor`, or absent when `path` does not lie below it.
std::optional<std::vector<std::string_view>> componentsBelow(const std::string &anchor,
                                                             const std::string &path) {
    std::string_view base = anchor;
    while (base.size() > 1 && base.back() == '/')
        base.remove_suffix(1);
    std::string_view rest = path;
    if (rest.substr(0, base.size()) != base)
        return std::nullopt;
    rest.remove_prefix(base.size());
    // The prefix must end at a component boundary: "/home/ab" starts with "/home/a" but leaves
    // "b". For "/" the prefix has already taken the slash.
    if (base != "/" && !rest.empty() && rest.front() != '/')
        return std::nullopt;
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part == "." || part == "..")
            return std::nullopt;
        if (!part.empty())
            parts.push_back(part);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return parts; // empty: the anchor itself
}

// EACCES and the like do not tell whether the entry changed, so they become unreadable rather than
// replaced.
IdentityCheck failure(int error) {
    switch (error) {
    case ENOENT:
        return IdentityCheck::missing;
    case ELOOP:
    case ENOTDIR:
        return IdentityCheck::replaced;
    default:
        return IdentityCheck::unreadable;
    }
}

// Walks `path` from `anchor`; `visit` sees each identity in order and may stop the walk by
// returning false.
template <typename Visit>
std::optional<IdentityCheck> walkIdentities(const std::string &anchor, const std::string &path,
                                            Visit &&visit) {
    const auto parts = componentsBelow(anchor, path);
    if (!parts)
        return IdentityCheck::unreadable;
    UniqueFd fd(::open(anchor.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // An anchor that is no folder is turned into EIO so that failure() answers unreadable; ENOTDIR
    // would come out as replaced.
    if (!fd)
        return failure(errno == ENOTDIR ? EIO : errno);
    auto id = identityOf(fd.get());
    if (!id)
        return IdentityCheck::unreadable;
    if (!visit(*id))
        return IdentityCheck::replaced;
    for (std::size_t k = 0; k < parts->size(); ++k) {
        // With O_DIRECTORY on the folders in between, a link there fails with ENOTDIR and comes
        // out as replaced. O_PATH needs no read permission on the entry.
        const bool last = k + 1 == parts->size();
        // Only the entry itself may be a link: it is what moves, never its target.
        const int flags = O_PATH | O_NOFOLLOW | O_CLOEXEC | (last ? 0 : O_DIRECTORY);
        const std::string name((*parts)[k]);
        UniqueFd next(::openat(fd.get(), name.c_str(), flags));
        if (!next)
            return failure(errno);
        id = identityOf(next.get());
        if (!id)
            return IdentityCheck::unreadable;
        if (!visit(*id))
            return IdentityCheck::replaced;
        fd = std::move(next);
    }
    return std::nullopt;
}

} // namespace

std::optional<PathIdentity> recordIdentity(const std::string &anchor, const std::string &path) {
    PathIdentity identity{anchor, {}};
    const auto stopped = walkIdentities(anchor, path, [&](FileIdentity id) {
        identity.chain.push_back(id);
        return true;
    });
    if (stopped)
        return std::nullopt;
    return identity;
}

PathIdentity childIdentity(const PathIdentity &folder, FileIdentity entry) {
    PathIdentity identity = folder;
    identity.chain.push_back(entry);
    return identity;
}

IdentityCheck checkIdentity(const std::string &path, const PathIdentity &expected) {
    if (expected.chain.empty())
        return IdentityCheck::unreadable;
    std::size_t k = 0;
    bool longer = false;
    const auto stopped = walkIdentities(expected.anchor, path, [&](FileIdentity id) {
        if (k >= expected.chain.size()) {
            longer = true;
            return false;
        }
        return expected.chain[k++] == id;
    });
    if (stopped)
        return *stopped;
    // Matching so far is not enough: a path that ends early, say after 2 identities of 3 recorded,
    // leaves k at 2 and counts as replaced.
    return !longer && k == expected.chain.size() ? IdentityCheck::same : IdentityCheck::replaced;
}

} // namespace moravik::FileSystem

/*
 * Lists a folder's direct children with their paths and attributes. A child whose statx fails
 * stays in the list without attributes, but an error while reading the folder itself discards what
 * was gathered, so a partial list is never returned as a full one.
 */
#include "platform/FolderListing.h"

#include "platform/PathBytes.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace moravik::FileSystem {

std::optional<std::vector<ChildEntry>> listChildren(const std::string &folder, bool skipHidden) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    // Noted before release() gives up the number: the DIR keeps it open until closedir, and statx
    // looks names up relative to it.
    const int dirFd = fd.get();
    DIR *dir = ::fdopendir(fd.release());
    if (!dir)
        return std::nullopt;
    std::vector<ChildEntry> children;
    for (;;) {
        // readdir returns null both at the end and on error, and only errno tells them apart; a
        // failed statx in the last round may have left it set.
        errno = 0;
        const dirent *e = ::readdir(dir);
        if (!e)
            break;
        const char *name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (skipHidden && name[0] == '.')
            continue;
        ChildEntry child{PathBytes::appending(folder, name), std::nullopt};
        struct statx st {};
        // Cached answers, and no automount: a mount point among the children (even one that
        // stopped answering) is described from what the kernel already holds.
        if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT,
                  STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_UID |
                      STATX_INO,
                  &st) == 0)
            child.attributes = FileAttributes::fromStatx(st);
        children.push_back(std::move(child));
    }
    // Saved first, because closedir may change errno.
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        errno = readError;
        return std::nullopt;
    }
    return children;
}

} // namespace moravik::FileSystem

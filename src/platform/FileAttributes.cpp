/*
 * Turns statx answers into FileAttributes, where an optional field the kernel did not mark as
 * filled stays absent instead of reading as zero. readAttributes describes a link itself, while
 * pathExists and canonicalPath follow links.
 */
#include "platform/FileAttributes.h"

#include "common/Saturating.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace moravik::FileSystem {

FileAttributes FileAttributes::fromStatx(const struct statx &st) {
    FileAttributes a;
    // Without STATX_TYPE all three flags stay false, so the entry counts as no known kind.
    if (st.stx_mask & STATX_TYPE) {
        a.isRegularFile = S_ISREG(st.stx_mode);
        a.isSymbolicLink = S_ISLNK(st.stx_mode);
        a.isDirectory = S_ISDIR(st.stx_mode);
    }
    if (st.stx_mask & STATX_SIZE)
        a.fileSize = saturatingBytes(st.stx_size);
    if (st.stx_mask & STATX_BLOCKS)
        a.allocatedSize = saturatingBytes(st.stx_blocks, 512);
    if (st.stx_mask & STATX_MTIME)
        a.modificationDate = timespec{st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec};
    if (st.stx_mask & STATX_UID)
        a.ownerId = st.stx_uid;
    // The device numbers have no mask bit of their own; set together with the inode, they keep the
    // identity whole or absent.
    if (st.stx_mask & STATX_INO) {
        a.inode = st.stx_ino;
        a.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    }
    if (st.stx_mask & STATX_NLINK)
        a.linkCount = st.stx_nlink;
    return a;
}

std::int64_t onDiskSize(const FileAttributes &a) {
    // Tests presence, not value: an allocated size of 0, as for a fully sparse file, is returned
    // and fileSize is not consulted.
    if (a.allocatedSize)
        return *a.allocatedSize;
    if (a.fileSize)
        return *a.fileSize;
    return 0;
}

std::optional<FileAttributes> readAttributes(const std::string &path) {
    struct statx st {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
              STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_UID,
              &st) != 0)
        return std::nullopt;
    return FileAttributes::fromStatx(st);
}

bool pathExists(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> canonicalPath(const std::string &path) {
    // Given a null buffer, realpath allocates the result with malloc, hence the free below.
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

} // namespace moravik::FileSystem

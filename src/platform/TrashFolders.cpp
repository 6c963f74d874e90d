/*
 * Puts together the home Trash's path unchecked, and returns a volume's Trashes only when lstat
 * finds real folders, so a link in their place is left out.
 */
#include "platform/TrashFolders.h"

#include "platform/PathBytes.h"
#include "platform/Places.h"

#include <sys/stat.h>

namespace moravik::FileSystem {

namespace {

bool isFolder(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string homeTrash() {
    return PathBytes::appending(Places::dataHome(), "Trash");
}

std::vector<std::string> volumeTrashes(const std::string &top) {
    const std::string uid = std::to_string(Places::userId());
    std::vector<std::string> out;
    const std::string shared = PathBytes::appending(top, ".Trash");
    struct stat st {};
    // Without the sticky bit, others who can write here could rename or remove this user's folder.
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string own = PathBytes::appending(shared, uid);
        if (isFolder(own))
            out.push_back(own);
    }
    // Looked for in either case: both may be returned, the shared one first.
    const std::string own = PathBytes::appending(top, ".Trash-" + uid);
    if (isFolder(own))
        out.push_back(own);
    return out;
}

} // namespace moravik::FileSystem

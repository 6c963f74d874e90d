/*
 * Adds up the space taken by what lies below a folder, listing one folder at a time through GIO
 * without following links. Folders found on the way wait in a list for their turn, and files with
 * several names are handed back apart from the sum. A folder that cannot be listed is counted as
 * unreadable, unless it has vanished, and the walk goes on.
 */
#include <gio/gio.h>

#include "platform/TreeUsage.h"

#include "common/Saturating.h"

#include <memory>

namespace moravik::FileSystem {

namespace {

constexpr const char *kAttributes = G_FILE_ATTRIBUTE_STANDARD_TYPE
    "," G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_ALLOCATED_SIZE
    "," G_FILE_ATTRIBUTE_UNIX_DEVICE "," G_FILE_ATTRIBUTE_UNIX_INODE
    "," G_FILE_ATTRIBUTE_UNIX_NLINK;

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using FileRef = std::unique_ptr<GFile, Unref>;
using EnumeratorRef = std::unique_ptr<GFileEnumerator, Unref>;
using InfoRef = std::unique_ptr<GFileInfo, Unref>;

// Vanished in the meantime: nothing there to count.
bool vanished(const GError *error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND);
}

// Space on disk comes before length, so a sparse file counts for what it occupies. The length
// stands in where no allocated size is reported, and 0 where neither is.
std::int64_t sizeOf(GFileInfo *info) {
    if (g_file_info_has_attribute(info, G_FILE_ATTRIBUTE_STANDARD_ALLOCATED_SIZE))
        return saturatingBytes(
            g_file_info_get_attribute_uint64(info, G_FILE_ATTRIBUTE_STANDARD_ALLOCATED_SIZE), 1);
    if (g_file_info_has_attribute(info, G_FILE_ATTRIBUTE_STANDARD_SIZE))
        return std::max<std::int64_t>(0, g_file_info_get_size(info));
    return 0;
}

} // namespace

TreeUsage treeUsage(const std::string &folder, std::stop_token stop,
                    const std::function<void()> &progress) {
    TreeUsage out;
    // Taken from the back, so the folder found last is listed next; a deep tree grows this list,
    // not the call stack.
    std::vector<FileRef> pending;
    pending.emplace_back(g_file_new_for_path(folder.c_str()));
    bool root = true;
    int entries = 0;
    const auto heard = [&] {
        if (progress)
            progress();
    };
    while (!pending.empty()) {
        // Looked at once per folder: the one being listed is finished first, and the sums so far
        // are still returned.
        if (stop.stop_requested()) {
            out.stopped = true;
            break;
        }
        FileRef dir = std::move(pending.back());
        pending.pop_back();
        GError *error = nullptr;
        EnumeratorRef children(g_file_enumerate_children(
            dir.get(), kAttributes, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, &error));
        if (!children) {
            // The root may simply not exist (a Trash never used); below it, a folder listed a
            // moment ago that cannot be opened is unread.
            if (!vanished(error) &&
                !(root && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_DIRECTORY)))
                ++out.unreadable;
            g_clear_error(&error);
            root = false;
            continue;
        }
        root = false;
        for (;;) {
            InfoRef info(g_file_enumerator_next_file(children.get(), nullptr, &error));
            if (!info)
                break;
            if (++entries % kProgressEntries == 0)
                heard();
            const std::int64_t size = sizeOf(info.get());
            const GFileType type = g_file_info_get_file_type(info.get());
            const std::uint32_t links =
                g_file_info_get_attribute_uint32(info.get(), G_FILE_ATTRIBUTE_UNIX_NLINK);
            // Folders stay out of this because their link count may rise with their subfolders. A
            // file with two names, both in this tree, gives two records with the same device and
            // inode and adds nothing to the size.
            if (type != G_FILE_TYPE_DIRECTORY && links > 1 &&
                g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_UNIX_INODE)) {
                out.withNames.push_back(
                    {g_file_info_get_attribute_uint32(info.get(), G_FILE_ATTRIBUTE_UNIX_DEVICE),
                     g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_UNIX_INODE),
                     links, size});
            } else {
                out.size = saturatingAdd(out.size, size);
            }
            if (type == G_FILE_TYPE_DIRECTORY)
                pending.emplace_back(g_file_enumerator_get_child(children.get(), info.get()));
        }
        heard();
        // A null info means either the end of the listing or a failure; only the error tells them
        // apart.
        if (error) {
            // The listing broke off: the rest of this folder is unread.
            if (!vanished(error))
                ++out.unreadable;
            g_clear_error(&error);
        }
    }
    return out;
}

} // namespace moravik::FileSystem

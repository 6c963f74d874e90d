#include <gio/gio.h>

#include "platform/TrashAccess.h"

#include "platform/PathBytes.h"

#include <climits>
#include <string_view>

namespace moravik::FileSystem {

namespace {
constexpr std::string_view kInfoSuffix = ".trashinfo";
// GIO writes the info file through a temporary one beside it, named with this much more; when
// that name is too long the write fails and GLib 2.74 still reports the move as done.
constexpr std::string_view kTemporarySuffix = ".XXXXXX";
} // namespace

bool canTrash(const std::string &path) {
    if (!nameFitsTheTrash(path))
        return false;
    GFile *file = g_file_new_for_path(path.c_str());
    GFileInfo *info = g_file_query_info(file, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH,
                                        G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    g_object_unref(file);
    if (!info)
        return false;
    const bool can = g_file_info_has_attribute(info, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH) &&
                     g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH);
    g_object_unref(info);
    return can;
}

bool nameFitsTheTrash(const std::string &path) {
    return PathBytes::lastComponent(path).size() + kInfoSuffix.size() + kTemporarySuffix.size() <=
           NAME_MAX;
}

} // namespace moravik::FileSystem

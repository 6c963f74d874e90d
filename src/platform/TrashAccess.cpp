#include <gio/gio.h>

#include "platform/TrashAccess.h"

namespace moravik::FileSystem {

bool canTrash(const std::string &path) {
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

} // namespace moravik::FileSystem

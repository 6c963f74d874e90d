/*
 * Derives an item's file URI, its name and its folder's name from the path on each call.
 */
#include "spacemap/FileItem.h"

#include "platform/PathBytes.h"

namespace moravik {

std::string FileItem::url() const {
    return path::fileUri(path);
}
std::string_view FileItem::name() const {
    return path::lastComponent(path);
}
std::string_view FileItem::parent() const {
    return path::lastComponent(path::parentPath(path));
}

} // namespace moravik

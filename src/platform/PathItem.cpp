/*
 * Derives an item's URI, name and folder name from its path on demand; the views point into path.
 */
#include "platform/PathItem.h"

#include "platform/PathBytes.h"

namespace moravik {

std::string PathItem::url() const {
    return PathBytes::fileUri(path);
}
std::string_view PathItem::name() const {
    return PathBytes::lastComponent(path);
}
std::string_view PathItem::parent() const {
    return PathBytes::lastComponent(PathBytes::parentPath(path));
}

} // namespace moravik

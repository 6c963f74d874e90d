/*
 * Derives an item's URI and name from its path on each call.
 */
#include "junk/JunkItem.h"

#include "platform/PathBytes.h"

namespace moravik {

std::string JunkItem::url() const {
    return path::fileUri(path);
}
std::string_view JunkItem::name() const {
    return path::lastComponent(path);
}

} // namespace moravik

#include "platform/PathItem.h"

#include "platform/PathBytes.h"

namespace moravik {

std::string PathItem::url() const {
    return path::fileUri(path);
}
std::string_view PathItem::name() const {
    return path::lastComponent(path);
}
std::string_view PathItem::parent() const {
    return path::lastComponent(path::parentPath(path));
}

} // namespace moravik

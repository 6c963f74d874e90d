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

std::size_t std::hash<moravik::JunkItem>::operator()(const moravik::JunkItem &item) const noexcept {
    std::size_t h = std::hash<std::string>{}(item.path);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::int64_t>{}(item.size));
    mix(static_cast<std::size_t>(item.kind));
    mix(std::hash<std::string>{}(item.origin));
    mix(static_cast<std::size_t>(item.isSafeForBulk));
    return h;
}

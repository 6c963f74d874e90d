/*
 * Turns a mount's raw attributes into a volume and derives its usage, bringing contradictory
 * capacities into range.
 */
#include "storage/VolumeInfo.h"

#include "platform/PathBytes.h"

#include <algorithm>

namespace moravik {

std::string VolumeInfo::url() const {
    return PathBytes::fileUri(path);
}

std::int64_t VolumeInfo::used() const {
    std::int64_t difference = 0;
    // A total of 100 with 120 available gives −20, so 0; the builtin also catches a difference
    // that does not fit 64 bits, where a plain subtraction would be undefined.
    if (__builtin_sub_overflow(total, available, &difference) || difference < 0)
        return 0;
    return difference;
}

double VolumeInfo::usedFraction() const {
    if (total <= 0)
        return 0.0;
    return static_cast<double>(used()) / static_cast<double>(total);
}

std::optional<VolumeInfo> VolumeInfo::fromAttributes(const FileSystem::VolumeAttributes &a) {
    if (!a.totalCapacity || *a.totalCapacity <= 0)
        return std::nullopt;
    VolumeInfo v;
    v.path = a.path;
    v.total = *a.totalCapacity;
    v.available = std::max<std::int64_t>(0, a.availableCapacity.value_or(0));
    v.name = a.name ? *a.name : std::string(PathBytes::lastComponent(a.path));
    return v;
}

} // namespace moravik

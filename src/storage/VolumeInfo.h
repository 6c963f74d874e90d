#pragma once
// One mounted volume as the overview shows it.

#include "platform/Volumes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace moravik {

struct VolumeInfo {
    std::string path;           // the mount point (bytes); the start-up volume is "/"
    std::string name;           // the label, else the last path component (bytes)
    std::int64_t total = 0;     // > 0 in every value that the scanner lists
    std::int64_t available = 0; // never negative in values that the scanner lists

    const std::string &id() const { return path; }
    std::string url() const;
    bool isStartupVolume() const { return path == "/"; }
    // total − available, 0 when that is negative.
    std::int64_t used() const;
    // used ÷ total, 0 when total is not positive.
    double usedFraction() const;

    // The volume for one read of a mount's attributes, or absent when it is left out: no total,
    // or a total of 0 or less. Available is the capacity for important usage, else the plain
    // one, else 0, and never negative.
    static std::optional<VolumeInfo> fromAttributes(const FileSystem::VolumeAttributes &attributes);

    bool operator==(const VolumeInfo &) const = default;
};

} // namespace moravik

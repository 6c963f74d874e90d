#pragma once
// The mounted volumes a desktop shows, with their capacities.

#include "platform/CapacityQuery.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moravik::fs {

struct MountEntry {
    std::string mountPath;
    std::string source; // what is mounted: "/dev/sda2", "host:/export", "//server/share", "tmpfs"
    std::string fsType;
    bool shouldDisplay = false; // GIO's rule for the mounts a desktop shows
    bool operator==(const MountEntry &) const = default;
};

// The mount table as GIO reads it (/proc/self/mountinfo), in its order. It reads no mounted file
// system, so a dead network mount cannot make it hang. Absent when the table cannot be read.
std::optional<std::vector<MountEntry>> mountTable();

// The mounts to list, from a mount table: "/" first and always (GIO's rule hides it; it is
// made up when the table lacks it), then the displayed mounts in the table's order. A file
// system mounted at several places (bind mounts, btrfs subvolumes) is listed once, at its first
// place; a path mounted over several times once, with its topmost mount. No table: "/" alone.
std::vector<MountEntry> displayedMounts(const std::optional<std::vector<MountEntry>> &table);

// True for file systems whose capacity query may wait on a server or a user-space daemon:
// network file systems and FUSE.
bool mayHang(std::string_view fsType);

// Labels by canonical device path, from a folder of udev's label links (/dev/disk/by-label);
// udev's \xNN escapes in the link names are decoded.
std::map<std::string, std::string> labelsByDevice(const std::string &byLabelFolder);

// A udev link name decoded: "My\x20Disk" is "My Disk".
std::string decodeUdevName(std::string_view name);

struct VolumeAttributes {
    std::string path;
    std::optional<std::string> name; // the file system's label when it has one (bytes)
    std::optional<std::int64_t> totalCapacity;
    std::optional<std::int64_t> availableCapacity;
    // Space free for data the user keeps, counting what the system can purge on demand. Linux
    // has no such figure: always absent.
    std::optional<std::int64_t> availableCapacityForImportantUsage;
    bool operator==(const VolumeAttributes &) const = default;
};

// Total and available bytes of the file system at `path` (statvfs: f_blocks and f_bavail in
// f_frsize units); absent on failure. May block on a dead network mount.
std::optional<Capacity> readCapacity(const std::string &path);

// The displayed mounts with their attributes, in displayedMounts' order; an entry is absent when
// its attributes could not be read. Safe on the main thread: the capacity of a network or FUSE
// mount is asked for on a thread of its own and given up on after a short bound (one bound for
// all of them together), and a mount whose earlier query never answered is not asked again
// until it does.
std::vector<std::optional<VolumeAttributes>> mountedVolumes();

} // namespace moravik::fs

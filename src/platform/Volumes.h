#pragma once
// The mounted volumes a desktop shows, with their capacities.

#include "platform/CapacityQuery.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moravik::FileSystem {

struct MountEntry {
    std::string mountPath;
    std::string source; // what is mounted: "/dev/sda2", "host:/export", "//server/share", "tmpfs"
    std::string fsType;
    bool shouldDisplay = false; // the display rule below
    // GIO's mark for mounts of the system's own (virtual file systems, /boot, /var, bind mounts
    // of a subtree...), made from the table's text alone.
    bool systemInternal = false;
    bool operator==(const MountEntry &) const = default;
};

// Whose desktop the mounts are shown on.
struct MountViewer {
    std::string userName;
    std::string homeFolder;
    bool readsEveryFolder = false; // root
};

// GIO's rule for the mounts a desktop shows (g_unix_mount_guess_should_display), decided from
// the table's text alone: no mount of the system's own, none below a folder whose name begins
// with "."; mounts under /media, /run/media/<user>/ and the home folder. GIO also asks access()
// about the mount point and its folder, which waits as long as a stuck FUSE or network mount
// does; instead, a mount deeper than /media/<folder>/ shows only when <folder> is the viewer's
// own name (udisks opens /media/<user> to that user alone) or the viewer reads every folder.
bool shouldDisplay(const MountEntry &entry, const MountViewer &viewer);

// The current user, as GIO names them.
MountViewer currentViewer();

// The mount table as GIO reads it (/proc/self/mountinfo), in its order, with the display rule
// applied for `viewer`. It reads no mounted file system, so a mount that does not answer cannot
// make it hang. Absent when the table cannot be read.
std::optional<std::vector<MountEntry>> mountTable(const MountViewer &viewer = currentViewer());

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
    bool operator==(const VolumeAttributes &) const = default;
};

// Total and available bytes of the file system at `path` (statvfs: f_blocks and f_bavail in
// f_frsize units); absent on failure. May block on a dead network mount.
std::optional<Capacity> readCapacity(const std::string &path);

// The displayed mounts with their attributes, in displayedMounts' order; an entry is absent when
// its attributes could not be read. Its callers read it off the main thread (a local disk can
// stop answering too); the capacity of a network or FUSE mount is asked for on a thread of its
// own and given up on after a short bound (one bound for all of them together), so one dead
// mount does not hold the list, and a mount whose earlier query never answered is not asked
// again until it does.
std::vector<std::optional<VolumeAttributes>> mountedVolumes();

} // namespace moravik::FileSystem

#pragma once
// Lists the mounted volumes and measures what the well-known folders take. Stateless: every
// operation may run on any thread, several at once. Nothing here writes to the file system.

#include "platform/Volumes.h"
#include "storage/StorageCategory.h"
#include "storage/VolumeInfo.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace moravik::StorageOverviewScanner {

// The volumes a desktop shows, "/" first, the others in the mount table's order; a mount that
// does not answer within a short bound is left out (see FileSystem::mountedVolumes). May be
// empty. Off the main thread.
std::vector<VolumeInfo> volumes();

// The volumes for a read of the mounts: unreadable and capacity-less ones left out, "/" moved
// first, the others in their order.
std::vector<VolumeInfo>
volumesFrom(std::span<const std::optional<FileSystem::VolumeAttributes>> read);

struct MeasuredFolder {
    StorageKind kind;
    std::string path;
    bool operator==(const MeasuredFolder &) const = default;
};

// The folders measured for each kind, in kind order: the XDG user dirs (music, videos,
// pictures, documents then desktop, download) and the places applications are installed to
// outside the system (/opt, flatpak's system and user app folders, /snap, ~/Applications). A
// user dir set to the home folder is not listed.
std::vector<MeasuredFolder> measuredFolders();

// Exactly seven categories in kind order: each of the six groups the sum of its folders, and
// "system" the main volume's used space minus that sum (0 without a main volume, never
// negative). Slow: walks every folder tree, all in one walk. The same folders already being
// measured by another caller are not walked twice at once: that walk's answer is shared (see
// FolderMeasurement). Once `stop` is
// requested no further folder is entered and what comes back is incomplete, for nobody to show.
std::vector<StorageCategory> categories(const std::optional<VolumeInfo> &mainVolume,
                                        std::stop_token stop = {});

// The same, or nothing when a walk could not be completed: stopped, or memory ran out.
std::optional<std::vector<StorageCategory>>
completeCategories(const std::optional<VolumeInfo> &mainVolume, std::stop_token stop);

// The same over the given folders. Links at a folder itself are followed (a ~/Music on another
// disk is measured there); links inside never are. Each byte counts at most once:
// - a folder named twice (two roles on one folder) counts for the first;
// - a folder inside another measured folder counts for its own kind and is taken out of the
//   outer one (unless the outer walk never reached it, under a hidden folder);
// - a folder that is the home folder or holds it weighs 0, or one role would take everything.
std::vector<StorageCategory> categories(std::span<const MeasuredFolder> folders,
                                        const std::optional<VolumeInfo> &mainVolume,
                                        std::stop_token stop = {});

// Bytes the regular files under `folder` take on disk, hidden entries skipped, links never
// followed; 0 when nothing is there.
std::int64_t allocatedSize(const std::string &folder);

} // namespace moravik::StorageOverviewScanner

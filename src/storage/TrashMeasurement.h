#pragma once
// How much this user's Trashes hold, that is, what the items in them give back when the Trash
// is emptied from the file manager: the home Trash and the Trashes at the top of the listed
// volumes (FileSystem's TrashFolders), everything below their files/ folders, folders included.
// The restore records in info/ (a block an item) are not items and are left out. Each file
// counts once however many names it has in them; a file that also has a name outside every
// Trash comes back only when that name goes too, so it is counted apart.

#include "platform/TreeUsage.h"
#include "storage/VolumeInfo.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace moravik::TrashMeasurement {

struct TrashSize {
    std::int64_t size = 0;          // what emptying every Trash frees
    std::int64_t heldElsewhere = 0; // files that also have names outside the Trashes
    std::int64_t unreadable = 0;    // entries and folders that could not be read: not counted
    std::vector<VolumeInfo> silent; // volumes whose Trash did not answer: not counted
    bool operator==(const TrashSize &) const = default;
};

// The trees of several Trashes added up: each file with several names once, in `size` when
// every one of its names is among the trees, else in `heldElsewhere`.
TrashSize combine(std::span<const FileSystem::TreeUsage> trees);

// A volume whose Trash stays this long without finishing a folder (or a thousand entries) is
// left out and named in `silent`; while its read has not ended, no other starts: a measurement
// that comes meanwhile waits for that one on the same terms.
inline constexpr auto kQuietBound = std::chrono::seconds(5);

// The Trashes of this user on `volumes` and the home Trash, measured: the home one on the
// calling thread, each volume's on a thread of its own, waited for only while it answers.
// Nothing once `stop` is requested. Slow: not for the main thread.
std::optional<TrashSize> measure(std::span<const VolumeInfo> volumes, std::stop_token stop,
                                 std::chrono::milliseconds quietBound = kQuietBound);

} // namespace moravik::TrashMeasurement

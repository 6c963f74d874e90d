/*
 * Builds the storage overview: the mounted volumes, and the bytes each category takes.
 * categoriesIfComplete does the main work for the category functions: it resolves the folders,
 * measures them in one walk, subtracts nested folders from their holders, and gives the rest of
 * the used space to the system kind. completeCategories passes on nothing when the walk is not
 * completed, while categories then returns zeros.
 */
#include "storage/StorageOverviewScanner.h"

#include "platform/FileAttributes.h"
#include "platform/FolderWalker.h"
#include "platform/PathBytes.h"
#include "platform/Places.h"
#include "common/Saturating.h"
#include "storage/FolderMeasurement.h"

#include <algorithm>
#include <cstdlib>

namespace moravik::StorageOverviewScanner {

namespace {

// `inner` lies strictly below `outer` (both canonical).
bool isBelow(const std::string &inner, const std::string &outer) {
    // The root already ends in its slash, so the test below, which expects a slash after outer,
    // would not fit it.
    if (outer == "/")
        return inner.size() > 1;
    // The slash check keeps siblings apart: "/home/abc" begins with "/home/a" but is not below it.
    // Equal paths are not below each other either.
    return inner.size() > outer.size() + 1 && inner.compare(0, outer.size(), outer) == 0 &&
           inner[outer.size()] == '/';
}

// Some folder between `outer` and `inner` (inner included) is hidden, so a walk of `outer`
// never reached `inner`.
bool hiddenBetween(const std::string &inner, const std::string &outer) {
    // Starts just past outer's separator, so a hidden component within outer itself does not
    // count. From "/home/u" to "/home/u/.local/share" the dot at index 8 follows a slash, giving
    // true. Needs inner to lie below outer.
    const std::size_t start = outer == "/" ? 1 : outer.size() + 1;
    for (std::size_t i = start; i < inner.size(); ++i)
        if (inner[i] == '.' && inner[i - 1] == '/')
            return true;
    return false;
}

// What allocatedSize gives for each folder, all in one walk, or nothing when the walk could not
// be completed.
std::optional<std::vector<std::int64_t>> measuredSizes(std::span<const std::string> folders,
                                                       std::stop_token stop) {
    // The walk gets the shared token, not this caller's stop: a caller that gives up must not end
    // a walk others still wait for. Capturing folders by reference works because measure runs the
    // walk before it returns.
    return FolderMeasurement::measure(folders, stop, [&folders](std::stop_token walkStop) {
        FileSystem::WalkOptions options;
        options.stop = walkStop;
        return FileSystem::totalAllocatedSizesUnlessStopped(folders, options);
    });
}

// Valid as an index into zeroCategories only while the kinds' table keeps the order of the
// enumerators.
std::size_t indexOf(StorageKind kind) {
    return static_cast<std::size_t>(kind);
}

std::optional<std::vector<StorageCategory>>
categoriesIfComplete(std::span<const MeasuredFolder> folders,
                     const std::optional<VolumeInfo> &mainVolume, std::stop_token stop);

} // namespace

std::vector<VolumeInfo> volumes() {
    const auto read = FileSystem::mountedVolumes();
    return volumesFrom(read);
}

std::vector<VolumeInfo>
volumesFrom(std::span<const std::optional<FileSystem::VolumeAttributes>> read) {
    std::vector<VolumeInfo> out;
    for (const auto &attributes : read) {
        if (!attributes)
            continue;
        if (auto v = VolumeInfo::fromAttributes(*attributes))
            out.push_back(std::move(*v));
    }
    // Only startup volumes are ranked ahead; the stable sort leaves the others in the order they
    // were read.
    std::stable_sort(out.begin(), out.end(), [](const VolumeInfo &a, const VolumeInfo &b) {
        return a.isStartupVolume() && !b.isStartupVolume();
    });
    return out;
}

std::vector<MeasuredFolder> measuredFolders() {
    using Places::UserDir;
    // The order matters: when two entries resolve to the same folder, categoriesIfComplete keeps
    // the first one's kind.
    std::vector<MeasuredFolder> folders;
    const auto add = [&](StorageKind kind, UserDir role) {
        if (auto dir = Places::userDir(role))
            folders.push_back({kind, *dir});
    };
    add(StorageKind::music, UserDir::music);
    add(StorageKind::videos, UserDir::videos);
    add(StorageKind::images, UserDir::pictures);
    add(StorageKind::documents, UserDir::documents);
    add(StorageKind::documents, UserDir::desktop);
    add(StorageKind::downloads, UserDir::download);
    const std::string home = Places::homeFolder();
    // Added without checking that they exist; categoriesIfComplete drops paths that cannot be
    // resolved.
    for (const std::string &dir :
         {std::string("/opt"), std::string("/var/lib/flatpak/app"),
          PathBytes::appending(Places::dataHome(), "flatpak/app"), std::string("/snap"),
          PathBytes::appending(home, "Applications")})
        folders.push_back({StorageKind::applications, dir});
    return folders;
}

std::vector<StorageCategory> categories(const std::optional<VolumeInfo> &mainVolume,
                                        std::stop_token stop) {
    const auto folders = measuredFolders();
    return categories(folders, mainVolume, stop);
}

std::optional<std::vector<StorageCategory>>
completeCategories(const std::optional<VolumeInfo> &mainVolume, std::stop_token stop) {
    const auto folders = measuredFolders();
    return categoriesIfComplete(folders, mainVolume, stop);
}

std::vector<StorageCategory> categories(std::span<const MeasuredFolder> folders,
                                        const std::optional<VolumeInfo> &mainVolume,
                                        std::stop_token stop) {
    if (auto complete = categoriesIfComplete(folders, mainVolume, stop))
        return std::move(*complete);
    // These zeros include the system kind, so a caller that must tell an unfinished measurement
    // from an empty one needs completeCategories.
    return zeroCategories();
}

namespace {

std::optional<std::vector<StorageCategory>>
categoriesIfComplete(std::span<const MeasuredFolder> folders,
                     const std::optional<VolumeInfo> &mainVolume, std::stop_token stop) {
    // Resolved like the folders below, since the comparisons work on path text and a symbolic link
    // would defeat them.
    const std::string home =
        FileSystem::canonicalPath(Places::homeFolder()).value_or(Places::homeFolder());

    struct Measured {
        StorageKind kind;
        std::string where; // canonical
        std::int64_t whole = 0;
        std::int64_t inner = 0; // what nested measured folders already count
    };
    std::vector<Measured> measured;
    for (const auto &folder : folders) {
        const auto where = FileSystem::canonicalPath(folder.path);
        // A folder that is home, or contains it, would claim all the user's files for a single
        // kind.
        if (!where || *where == home || isBelow(home, *where))
            continue;
        // Without this, two entries for one folder would count its bytes twice.
        const bool seen = std::any_of(measured.begin(), measured.end(),
                                      [&](const Measured &m) { return m.where == *where; });
        if (seen)
            continue;
        measured.push_back({folder.kind, *where, 0, 0});
    }
    // One walk for all of them: the folders share its workers.
    std::vector<std::string> wheres;
    for (const auto &m : measured)
        wheres.push_back(m.where);
    const auto wholes = measuredSizes(wheres, stop);
    if (!wholes)
        return std::nullopt;
    // Sizes come back in the order of wheres, which was filled from measured, so index k means the
    // same folder in both.
    for (std::size_t k = 0; k < measured.size(); ++k)
        measured[k].whole = (*wholes)[k];
    // Each nested folder is taken out of the nearest measured folder that holds it, once: that
    // one's whole size already includes anything nested deeper.
    for (const auto &m : measured) {
        // The longest path that contains m is the nearest holder. With /a 100, /a/b 60 and /a/b/c
        // 10, c comes out of b and b out of a, leaving 40, 50 and 10, which add up to /a's 100.
        // The pointer stays valid because measured no longer grows.
        Measured *holder = nullptr;
        for (auto &o : measured)
            if (isBelow(m.where, o.where) && (!holder || o.where.size() > holder->where.size()))
                holder = &o;
        // A folder the holder's walk did not reach is not in its size, so subtracting it would
        // make the holder too small.
        if (holder && !hiddenBetween(m.where, holder->where))
            holder->inner = saturatingAdd(holder->inner, m.whole);
    }

    std::vector<StorageCategory> out = zeroCategories();
    std::int64_t known = 0;
    for (const auto &m : measured) {
        const std::int64_t own = std::max<std::int64_t>(0, m.whole - m.inner);
        out[indexOf(m.kind)].size = saturatingAdd(out[indexOf(m.kind)].size, own);
        known = saturatingAdd(known, own);
    }
    const std::int64_t used = mainVolume ? mainVolume->used() : 0;
    // The system kind takes what the folders do not explain: 500 used and 420 known leave 80. It
    // stays at 0 when the folders add up to more than used, or without a main volume.
    out[indexOf(StorageKind::system)].size = std::max<std::int64_t>(0, used - known);
    return out;
}

} // namespace

std::int64_t allocatedSize(const std::string &folder) {
    if (!FileSystem::pathExists(folder))
        return 0;
    return FileSystem::totalAllocatedSize(folder);
}

} // namespace moravik::StorageOverviewScanner

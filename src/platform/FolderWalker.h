#pragma once
// The recursive folder walk, on all cores.
//
// Contract between the walker and its receivers:
// - walk() runs up to `receivers.size()` workers (fewer when the open-file limit is low, when no
//   thread can be started, or while WalkOptions::initialWorkers holds them back); the calling
//   thread is one of them unless belowNormalPriority is set. Worker k calls only receivers[k],
//   so a receiver needs no locking, and walk() returns only after every worker has stopped:
//   then the caller reads the receivers. A receiver may throw std::bad_alloc: the walk then
//   enters no further folder and says so (WalkSummary::outOfMemory).
// - Folders get ids: the root is kRootFolder, every other folder that will be entered gets a new
//   id, announced by folder(id, parent, name) from the worker that found it. Entries inside a
//   folder are reported after its announcement, possibly by another worker.
// - file() comes once for every regular file that is not a symbolic link; unreadable() for an
//   entry whose attributes could not be read (it vanished, or the folder forbids it).
// - unreadableFolder() once for every announced folder that could not be read: its opening was
//   refused, it vanished, an I/O error struck, or no file descriptor was to be had even after a
//   wait (not entered at all), or its listing broke off (what was listed before is reported).
//   Its default reports the folder to unreadable() as an entry of its parent. The root of a
//   mount met on the way that does not open within a few seconds (a network or FUSE file
//   system that stopped answering) is such a folder, and a root that does not is not walked.
// - Symbolic links are never followed and, like devices, FIFOs and sockets, passed over silently;
//   so are mounts of the kernel's virtual file systems (/proc, /sys, ...), which hold no stored
//   data.
// - The attributes carry each file's identity (device, inode, link count): FileIdentity.h says
//   how totals count a file with several names.
// - Hidden entries (a leading dot) are neither reported nor entered when skipHidden is set.
// - With describeEverything (an export of the whole tree) every folder's own attributes come
//   too (folderAttributes, from the worker that announced it; the root's before any entry),
//   and so do links, devices, FIFOs and sockets (other); a folder that could not be opened or
//   read to its end is reported by folderUnreadable, a kernel file system not entered by
//   folderExcluded, each from whichever worker met it. Attributes then carry identity and links.
// The walk keeps no path strings: folders are opened relative to their parent's descriptor, so
// depth is unbounded by PATH_MAX, and it keeps its descriptors within the process's limit.

#include "platform/FileAttributes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace moravik::FileSystem {

using FolderId = std::uint32_t;
inline constexpr FolderId kRootFolder = 0;

struct WalkOptions {
    bool skipHidden = true;
    // A link at the root itself is followed when the user named it; a root found by a scan
    // (an entry already seen not to be a link) must not become one in the meantime.
    bool followRootLink = true;
    // Folders that are the root of another mount are passed over without being opened, as
    // `du -x` does (where the kernel has openat2; older ones open them).
    bool sameFileSystem = false;
    // Checked between folders: once requested, no further folder is entered and the walk ends
    // with what it has (WalkSummary::stopped).
    std::stop_token stop;
    // The workers run below the normal priority (the calling thread only waits), so that on a
    // machine with few cores a window's thread gets the CPU the moment it needs it.
    bool belowNormalPriority = false;
    // 0: as many workers as receivers from the start. Else the walk begins with this many and
    // adds workers, up to one for each receiver, while its workers wait on the disk.
    unsigned initialWorkers = 0;
    // Reports folders' own attributes and entries that are not regular files (see above).
    bool describeEverything = false;
};

class WalkReceiver {
public:
    virtual ~WalkReceiver() = default;
    virtual void folder(FolderId id, FolderId parent, std::string_view name) {
        (void)id, (void)parent, (void)name;
    }
    virtual void file(FolderId folder, std::string_view name, const FileAttributes &attributes) = 0;
    virtual void unreadable(FolderId folder, std::string_view name) { (void)folder, (void)name; }
    // `parent` is `id` itself for a root.
    virtual void unreadableFolder(FolderId id, FolderId parent, std::string_view name) {
        (void)id;
        unreadable(parent, name);
    }
    // Only with WalkOptions::describeEverything:
    virtual void folderAttributes(FolderId id, const FileAttributes &attributes) {
        (void)id, (void)attributes;
    }
    virtual void other(FolderId folder, std::string_view name, const FileAttributes &attributes) {
        (void)folder, (void)name, (void)attributes;
    }
    virtual void folderUnreadable(FolderId id) { (void)id; }
    virtual void folderExcluded(FolderId id) { (void)id; }
    // Called by a worker after it has reported all it found in one folder listing batch; a
    // receiver that counts can publish its count here instead of on every file.
    virtual void batchDone() {}
    // A walk over several roots: called before a worker reports entries below another root
    // than its previous ones (the first time too), with that root's index.
    virtual void enterRoot(std::size_t root) { (void)root; }
};

struct WalkSummary {
    bool started = false;     // false when the root could not be opened as a folder
    FolderId folderCount = 0; // ids handed out, the root included
    bool stopped = false;     // a stop was requested: folders were left out
    bool outOfMemory = false; // memory ran out (in the walk or a receiver): folders were left out
};

// The cores this process may run on: the workers for work that only computes.
unsigned defaultWorkerCount();

// Workers a walk starts with: the cores, but at least 8. A walk waits on the disk as much as it
// computes; more workers than cores keep more folder reads in flight on a small machine and
// cost nothing once the cache is warm.
unsigned defaultWalkWorkers();

// The most workers a walk grows to while they wait on the disk: a disk that serves many
// requests at once answers a cold walk faster the more reads are in flight.
unsigned maxWalkWorkers();

// Walks `root`.
WalkSummary walk(const std::string &root, const WalkOptions &options,
                 std::span<WalkReceiver *const> receivers);

// Sum of the on-disk sizes of the regular files below `root`, hidden entries skipped, links
// never followed; 0 when nothing can be walked there. Saturates instead of overflowing.
std::int64_t totalAllocatedSize(const std::string &root, const WalkOptions &options = {});

// The same, or nothing when the walk could not be completed: stopped, or memory ran out.
std::optional<std::int64_t> totalAllocatedSizeUnlessStopped(const std::string &root,
                                                            const WalkOptions &options);

// The same for each of `roots`, in their order, walked by one set of workers: many small
// folders cost no threads of their own. A root inside another is walked, and counted, twice.
std::vector<std::int64_t> totalAllocatedSizes(std::span<const std::string> roots,
                                              const WalkOptions &options = {});

// The same, or nothing when the walk could not be completed: stopped, or memory ran out.
std::optional<std::vector<std::int64_t>>
totalAllocatedSizesUnlessStopped(std::span<const std::string> roots, const WalkOptions &options);

struct TreeSize {
    std::int64_t allocated = 0; // as totalAllocatedSizes counts it
    std::int64_t shared = 0;    // of it, files with a name the walk did not meet below that root
};

// The same with, for each root, what files that have a name elsewhere take: moving the root
// away would not free that (a name left out of the walk, hidden say, counts as elsewhere).
std::optional<std::vector<TreeSize>> treeSizesUnlessStopped(std::span<const std::string> roots,
                                                            const WalkOptions &options);

} // namespace moravik::FileSystem

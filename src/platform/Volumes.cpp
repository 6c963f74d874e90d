/*
 * Builds the list of volumes in two stages. The first works on text: the mount table is read, each
 * entry is judged for the viewer, and repeated paths and sources are folded into one, with the
 * root put first. The second asks the remaining mounts for their capacities, directly or, for
 * types that may hang, through queries that share one deadline, and then attaches the labels found
 * by canonical device path.
 */
#include "platform/FileAttributes.h"
#include "common/Saturating.h"
#include "platform/Volumes.h"

#include <gio/gunixmounts.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sys/statvfs.h>
#include <unistd.h>

namespace moravik::FileSystem {

namespace {

// How long the volume list waits, in all, for the capacities of network and FUSE mounts.
constexpr auto kSlowQueryBound = std::chrono::milliseconds(400);

// Sources that name one file system: device nodes, "host:/export", "//server/share". Pseudo
// sources ("tmpfs", "none", "overlay") name a new file system at every mount.
bool namesOneFileSystem(const std::string &source) {
    return source.find('/') != std::string::npos;
}

// The value of one hex digit in either case, or -1, which tells decodeUdevName to leave the text
// as it stands.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool shouldDisplay(const MountEntry &e, const MountViewer &viewer) {
    if (e.systemInternal)
        return false;
    const std::string_view p = e.mountPath;
    if (p.find("/.") != std::string_view::npos)
        return false;
    constexpr std::string_view kMedia = "/media/";
    if (p.starts_with(kMedia)) {
        const std::string_view below = p.substr(kMedia.size());
        const auto slash = below.find('/');
        // "/media/usb" has no further slash and shows to everyone; "/media/ana/usb" shows to ana,
        // or to a viewer who reads every folder.
        if (slash == std::string_view::npos || viewer.readsEveryFolder)
            return true;
        return below.substr(0, slash) == viewer.userName;
    }
    if (!viewer.userName.empty()) {
        const std::string runtime = "/run/media/" + viewer.userName + "/";
        if (p.starts_with(runtime))
            return true;
    }
    const std::string &home = viewer.homeFolder;
    // The character after the prefix must be a slash: with home "/home/ana", "/home/anabel/usb"
    // has 'b' there and is refused. The home folder itself, being no longer than the prefix, is
    // refused too.
    return !home.empty() && p.size() > home.size() && p.starts_with(home) && p[home.size()] == '/';
}

MountViewer currentViewer() {
    MountViewer v;
    if (const char *name = g_get_user_name())
        v.userName = name;
    if (const char *home = g_get_home_dir())
        v.homeFolder = home;
    v.readsEveryFolder = ::getuid() == 0;
    return v;
}

std::optional<std::vector<MountEntry>> mountTable(const MountViewer &viewer) {
    GList *mounts = g_unix_mounts_get(nullptr);
    if (!mounts)
        return std::nullopt;
    std::vector<MountEntry> table;
    for (GList *l = mounts; l; l = l->next) {
        auto *m = static_cast<GUnixMountEntry *>(l->data);
        MountEntry e;
        if (const char *p = g_unix_mount_get_mount_path(m))
            e.mountPath = p;
        if (const char *d = g_unix_mount_get_device_path(m))
            e.source = d;
        if (const char *t = g_unix_mount_get_fs_type(m))
            e.fsType = t;
        e.systemInternal = g_unix_mount_is_system_internal(m);
        // Must follow the other fields: the rule reads mountPath and systemInternal from the
        // entry.
        e.shouldDisplay = shouldDisplay(e, viewer);
        if (!e.mountPath.empty())
            table.push_back(std::move(e));
    }
    // The entries hold their own copies of the strings by now, so the list can go.
    g_list_free_full(mounts, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
    return table;
}

std::vector<MountEntry> displayedMounts(const std::optional<std::vector<MountEntry>> &table) {
    MountEntry root{"/", "", "", true};
    std::vector<MountEntry> shown;
    if (table) {
        for (const auto &e : *table) {
            if (e.mountPath == "/") {
                root = e; // the last one is the one on top
                root.shouldDisplay = true;
                continue;
            }
            if (!e.shouldDisplay)
                continue;
            bool replaced = false;
            // A later mount on the same path covers the earlier one, so it takes over that slot
            // and the order of first appearance stays.
            for (auto &s : shown) {
                if (s.mountPath == e.mountPath) {
                    s = e;
                    replaced = true;
                }
            }
            if (!replaced)
                shown.push_back(e);
        }
    }
    std::vector<MountEntry> out{root};
    std::set<std::string> sources;
    // The root's source goes in first, so a second mount of it is dropped below: with /dev/sda2 on
    // "/" and on "/media/data", only "/" is listed.
    if (namesOneFileSystem(root.source))
        sources.insert(root.source);
    for (auto &e : shown) {
        if (namesOneFileSystem(e.source) && !sources.insert(e.source).second)
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

bool mayHang(std::string_view t) {
    static constexpr std::string_view kNetwork[] = {
        "nfs",       "nfs4", "cifs",  "smb3",   "smbfs",  "ncpfs",   "afs",  "ceph",
        "glusterfs", "9p",   "davfs", "lustre", "gpfs",   "sshfs",   "fuse", "fuseblk",
        "curlftpfs", "coda", "ocfs2", "gfs2",   "beegfs", "orangefs"};
    // Covers subtypes such as "fuse.sshfs"; plain "fuse" and "fuseblk" are in the list above.
    if (t.substr(0, 5) == "fuse.")
        return true;
    for (auto n : kNetwork)
        if (t == n)
            return true;
    return false;
}

std::string decodeUdevName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // An escape needs four characters, so one cut short at the end of the name is copied
        // literally.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int hi = hexValue(name[i + 2]);
            const int lo = hexValue(name[i + 3]);
            if (hi >= 0 && lo >= 0) {
                // For \x20 the digits 2 and 0 give 32, a space. Skipping three here and one in the
                // loop header passes the whole escape.
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 3;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    return out;
}

std::map<std::string, std::string> labelsByDevice(const std::string &byLabelFolder) {
    std::map<std::string, std::string> labels;
    DIR *dir = ::opendir(byLabelFolder.c_str());
    if (!dir)
        return labels;
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // A link that does not resolve is left out. When two links lead to the same device,
        // emplace keeps the label read first.
        if (auto device = FileSystem::canonicalPath(byLabelFolder + "/" + name))
            labels.emplace(*device, decodeUdevName(name));
    }
    ::closedir(dir);
    return labels;
}

std::optional<Capacity> readCapacity(const std::string &path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0)
        return std::nullopt;
    // Block counts are in fragment units; a file system that reports a fragment size of 0 is
    // measured by its block size instead.
    const unsigned long long unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    return Capacity{saturatingBytes(st.f_blocks, unit), saturatingBytes(st.f_bavail, unit)};
}

std::vector<std::optional<VolumeAttributes>> mountedVolumes() {
    const auto mounts = displayedMounts(mountTable());
    const auto labels = labelsByDevice("/dev/disk/by-label");

    // Shares its indexes with mounts, so a late answer still lands on its own mount.
    std::vector<std::optional<Capacity>> capacities(mounts.size());
    std::vector<std::pair<std::size_t, PendingCapacity>> pending;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const std::string &path = mounts[i].mountPath;
        // The lambda holds its own copy of the path, since a query that does not answer in time
        // can outlast this function and its mounts.
        if (mayHang(mounts[i].fsType))
            pending.emplace_back(i,
                                 startCapacityQuery(path, [path] { return readCapacity(path); }));
        else
            capacities[i] = readCapacity(path);
    }
    // Taken after all queries have started and the direct reads are done. Being one point in time,
    // it makes five silent mounts cost about 400 ms together, not 2 seconds.
    const auto deadline = std::chrono::steady_clock::now() + kSlowQueryBound;
    for (const auto &[i, query] : pending)
        capacities[i] = query.waitUntil(deadline);

    std::vector<std::optional<VolumeAttributes>> out;
    out.reserve(mounts.size());
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        if (!capacities[i]) {
            // The empty entry keeps the mount's place, so the result stays parallel to
            // displayedMounts.
            out.emplace_back(std::nullopt);
            continue;
        }
        VolumeAttributes a;
        a.path = mounts[i].mountPath;
        a.totalCapacity = capacities[i]->total;
        a.availableCapacity = capacities[i]->available;
        // Only device nodes carry labels; resolving them stays inside /dev.
        if (mounts[i].source.rfind("/dev/", 0) == 0) {
            if (auto device = FileSystem::canonicalPath(mounts[i].source)) {
                // The labels are keyed by canonical path, so the source has to be resolved the
                // same way before the lookup. An empty label leaves the name absent.
                if (auto it = labels.find(*device); it != labels.end() && !it->second.empty())
                    a.name = it->second;
            }
        }
        out.emplace_back(std::move(a));
    }
    return out;
}

} // namespace moravik::FileSystem

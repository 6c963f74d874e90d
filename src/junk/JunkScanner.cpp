#include "junk/JunkScanner.h"

#include "junk/InstalledNames.h"
#include "junk/NameMatching.h"
#include "platform/Clock.h"
#include "platform/FileAttributes.h"
#include "platform/FileIdentity.h"
#include "platform/FolderListing.h"
#include "platform/FolderProbe.h"
#include "platform/InstalledApplications.h"
#include "platform/FolderWalker.h"
#include "platform/PathBytes.h"
#include "platform/Places.h"
#include "platform/TrashAccess.h"
#include "platform/Volumes.h"

#include <QList>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>

namespace moravik::JunkScanner {

namespace {

constexpr std::string_view kLeftoverOrigin = "Aplicaci\u00f3n no encontrada: ";
constexpr int kTemporaryAgeDays = 2;
constexpr qsizetype kShortestLeftoverName = 4;
// How long a place may take to answer at all before it is left out (a disk spinning up answers
// within it): a folder on a mount that stopped answering would otherwise hold the scan for ever.
constexpr std::chrono::milliseconds kPlaceAnswers{5000};

bool isSameOrInside(std::string_view path, std::string_view folder) {
    if (folder == "/")
        return true;
    return path == folder ||
           (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
            path[folder.size()] == '/');
}

// `folder` is one of `places` or holds one of them.
bool holdsAny(std::string_view folder, std::span<const std::string> places) {
    return std::any_of(places.begin(), places.end(),
                       [&](const std::string &p) { return isSameOrInside(p, folder); });
}

// The folder `p` names, links and "." or ".." resolved, so that places compare by what they are;
// `p` itself when it does not exist.
std::string resolved(const std::string &p) {
    return FileSystem::canonicalPath(p).value_or(p);
}

struct AccountPlaces {
    std::string home, cache, logs, temporary, data, config; // as the environment names them
    std::vector<std::string> all;                           // every folder of the account, resolved
    std::set<std::string> silent; // places that did not answer in time (as named), left out

    bool installedAnswer = true; // every applications and PATH folder answered in time

    bool answers(const std::string &place) const { return !silent.contains(place); }
};

AccountPlaces accountPlaces() {
    AccountPlaces p;
    p.home = Places::homeFolder();
    p.cache = Places::cacheHome();
    p.data = Places::dataHome();
    p.logs = PathBytes::appending(p.data, "xorg");
    p.temporary = Places::temporaryFolder();
    p.config = Places::configHome();
    p.all = {p.home, p.cache, p.logs, p.temporary, p.data, p.config};
    for (const auto role :
         {Places::UserDir::music, Places::UserDir::videos, Places::UserDir::pictures,
          Places::UserDir::documents, Places::UserDir::desktop, Places::UserDir::download})
        if (auto dir = Places::userDir(role))
            p.all.push_back(std::move(*dir));
    // Resolving a place on a mount that stopped answering would hold the scan: every place, and
    // every folder what is installed is read from, is first asked, all at once and for one
    // bounded time, whether it answers at all.
    std::vector<std::string> asked = p.all;
    for (auto &f : InstalledApplications::foldersRead())
        asked.push_back(std::move(f));
    const std::vector<bool> answering = FileSystem::foldersAnswer(asked, kPlaceAnswers);
    for (std::size_t k = 0; k < p.all.size(); ++k) {
        if (answering[k])
            p.all[k] = resolved(p.all[k]);
        else
            p.silent.insert(p.all[k]);
    }
    p.installedAnswer = std::all_of(answering.begin() + static_cast<std::ptrdiff_t>(p.all.size()),
                                    answering.end(), [](bool a) { return a; });
    return p;
}

// A bulk-cleanable place that is, or holds, another place of the account (XDG_CACHE_HOME set to
// the home folder, TMPDIR=$HOME) would preselect the user's own files: such a place is not read.
bool isOwnPlace(const std::string &place, const AccountPlaces &account) {
    const std::string folder = resolved(place);
    const auto swallowed =
        std::count_if(account.all.begin(), account.all.end(),
                      [&](const std::string &p) { return isSameOrInside(p, folder); });
    return folder != "/" && swallowed == 1; // only itself
}

// A candidate of size 0 (measured later), field by field: GCC 12 at -O3 takes a braced
// JunkItem's inherited path for uninitialised.
JunkItem candidate(const std::string &path, JunkKind kind, std::string origin,
                   FileSystem::PathIdentity identity) {
    JunkItem item;
    item.path = path;
    item.kind = kind;
    item.origin = std::move(origin);
    item.isSafeForBulk = isSafeForBulk(kind);
    item.identity = std::move(identity);
    return item;
}

bool isLater(const timespec &a, const timespec &b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

FileSystem::WalkOptions folderWalk(std::stop_token stop) {
    FileSystem::WalkOptions options;
    options.followRootLink = false;
    // A mount inside a junk folder frees nothing on this disk, and one that stopped answering
    // must not hold the scan.
    options.sameFileSystem = true;
    options.stop = std::move(stop);
    return options;
}

std::int64_t measured(const std::string &path, const std::optional<FileSystem::FileAttributes> &a,
                      std::stop_token stop = {}) {
    if (!a || a->isSymbolicLink)
        return 0;
    if (a->isRegularFile)
        return a->allocatedSize.value_or(0);
    if (a->isDirectory)
        return FileSystem::totalAllocatedSize(path, folderWalk(std::move(stop)));
    return 0;
}

// Items are added with what they weigh without a walk; the folders among them are measured
// afterwards in one walk over all of them.
class Measurer {
public:
    explicit Measurer(std::stop_token stop) : stop_(std::move(stop)) {}

    void add(std::vector<JunkItem> &items, JunkItem item,
             const std::optional<FileSystem::FileAttributes> &a) {
        if (a && !a->isSymbolicLink && a->isDirectory) {
            folders_.push_back(item.path);
            indices_.push_back(items.size());
            item.size = 0;
        } else {
            item.size = measured(item.path, a, stop_);
            // The item is this one name: any other is outside it.
            if (a && FileSystem::hasOtherNames(*a))
                item.sharedSize = item.size;
        }
        items.push_back(std::move(item));
    }

    void measureFolders(std::vector<JunkItem> &items) const {
        const auto sizes = FileSystem::treeSizesUnlessStopped(folders_, folderWalk(stop_));
        if (!sizes)
            return; // stopped: nobody shows this result
        for (std::size_t k = 0; k < sizes->size(); ++k) {
            items[indices_[k]].size = (*sizes)[k].allocated;
            items[indices_[k]].sharedSize = (*sizes)[k].shared;
        }
    }

private:
    std::stop_token stop_;
    std::vector<std::string> folders_;
    std::vector<std::size_t> indices_;
};

// One place as it was read: what its path led through, and the mounts directly inside it.
struct PlaceRead {
    std::optional<FileSystem::PathIdentity> identity;
    std::string resolved;
    const std::set<std::string> *mountPoints = nullptr;

    // A mount's root is never offered: the Trash cannot take it (it cannot be renamed), and
    // measuring one that stopped answering would hold the scan. Decided from the mount table
    // and the device the listing saw, without touching the mount itself.
    bool isMountPoint(const FileSystem::ChildEntry &child) const {
        if (identity && child.attributes &&
            child.attributes->device != identity->chain.back().device)
            return true;
        return mountPoints && mountPoints->contains(PathBytes::appending(
                                  resolved, PathBytes::lastComponent(child.path)));
    }
    FileSystem::PathIdentity identityOf(const FileSystem::ChildEntry &child) const {
        if (!identity || !child.attributes || !child.attributes->inode)
            return {};
        return FileSystem::childIdentity(*identity,
                                         {child.attributes->device, child.attributes->inode});
    }
};

// The paths where something is mounted, as the kernel names them, from the table's text alone.
std::set<std::string> mountPoints() {
    std::set<std::string> points;
    if (const auto table = FileSystem::mountTable())
        for (const auto &entry : *table)
            points.insert(entry.mountPath);
    return points;
}

// A place below the home folder is recorded from there, so that a folder of its path swapped
// for a link later shows; a place reached through a link of the user's own (or outside the
// home folder) from itself.
PlaceRead readPlace(const std::string &place, const std::string &home,
                    const std::set<std::string> &mounts) {
    PlaceRead read;
    read.identity = FileSystem::recordIdentity(home, place);
    if (!read.identity)
        read.identity = FileSystem::recordIdentity(place, place);
    read.resolved = resolved(place);
    read.mountPoints = &mounts;
    return read;
}

std::string_view lastDotPiece(std::string_view text) {
    const auto dot = text.rfind('.');
    return dot == std::string_view::npos ? text : text.substr(dot + 1);
}

// The visible entries directly inside `folder` whose normalised name (more than 3 perceived
// characters) belongs to nothing `installed` protects. Entries that are or hold one of the
// account's places (home, caches, logs, ...) are never leftovers.
std::vector<JunkItem> orphanedSupportIn(const std::string &folder, const PlaceRead &place,
                                        const InstalledNames &installed,
                                        std::span<const std::string> accountFolders,
                                        std::stop_token stop) {
    const auto listing = FileSystem::listChildren(folder, true);
    if (!listing)
        return {};
    std::vector<JunkItem> items;
    Measurer measurer(stop);
    for (const auto &child : *listing) {
        // A link is never a candidate, and resolving it could wait on a dead mount it names.
        if (child.attributes && child.attributes->isSymbolicLink)
            continue;
        if (place.isMountPoint(child))
            continue;
        const std::string_view name = PathBytes::lastComponent(child.path);
        const QString key = NameMatching::normalized(name);
        if (NameMatching::perceivedLength(key) < kShortestLeftoverName)
            continue;
        if (holdsAny(resolved(child.path), accountFolders))
            continue;
        if (installed.protects(name))
            continue;
        measurer.add(items,
                     candidate(child.path, JunkKind::leftover,
                               std::string(kLeftoverOrigin) + std::string(name),
                               place.identityOf(child)),
                     child.attributes);
    }
    measurer.measureFolders(items);
    return items;
}

std::vector<JunkItem> childrenIn(const std::string &folder, const PlaceRead &place, JunkKind kind,
                                 std::optional<int> olderThanDays,
                                 std::optional<std::uint32_t> ownedBy, std::stop_token stop) {
    const auto listing = FileSystem::listChildren(folder, true);
    if (!listing)
        return {};
    const std::string fallback(rawValue(kind));
    std::vector<JunkItem> items;
    Measurer measurer(stop);
    for (const auto &child : *listing) {
        const auto &a = child.attributes; // absent: not known to be a link, age unknown
        if (a && a->isSymbolicLink)
            continue;
        if (place.isMountPoint(child))
            continue;
        if (ownedBy && (!a || a->ownerId != ownedBy))
            continue;
        if (olderThanDays && a && a->modificationDate &&
            isLater(*a->modificationDate, Clock::daysBeforeNow(*olderThanDays)))
            continue;
        measurer.add(items,
                     candidate(child.path, kind,
                               originName(PathBytes::lastComponent(child.path), fallback),
                               place.identityOf(child)),
                     a);
    }
    measurer.measureFolders(items);
    return items;
}

void append(std::vector<JunkItem> &to, std::vector<JunkItem> &&from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

} // namespace

std::vector<JunkItem> scan(std::stop_token stop) {
    return scanWithReport(std::move(stop)).items;
}

Report scanWithReport(std::stop_token stop) {
    const AccountPlaces account = accountPlaces();
    const std::set<std::string> mounts = mountPoints();
    const auto place = [&](const std::string &p) { return readPlace(p, account.home, mounts); };
    std::vector<JunkItem> items;
    if (account.answers(account.cache) && isOwnPlace(account.cache, account))
        append(items, childrenIn(account.cache, place(account.cache), JunkKind::cache, std::nullopt,
                                 std::nullopt, stop));
    if (account.answers(account.logs) && isOwnPlace(account.logs, account))
        append(items, childrenIn(account.logs, place(account.logs), JunkKind::log, std::nullopt,
                                 std::nullopt, stop));
    if (account.answers(account.temporary) && isOwnPlace(account.temporary, account))
        append(items, childrenIn(account.temporary, place(account.temporary), JunkKind::temporary,
                                 kTemporaryAgeDays, Places::userId(), stop));
    // What is installed is read from the applications folders and PATH. One of them that does
    // not answer would hold the scan, and leaving it out would make the data of the programs it
    // holds look left behind: then no leftover is offered.
    Report report;
    report.leftoversUnchecked = !account.installedAnswer;
    if (!report.leftoversUnchecked) {
        const InstalledNames installed = InstalledNames::ofThisDesktop();
        for (const std::string &support : {account.data, account.config})
            if (account.answers(support) &&
                !isSameOrInside(account.all.front(), resolved(support))) // all.front(): home
                append(items,
                       orphanedSupportIn(support, place(support), installed, account.all, stop));
    }

    // Offered only what the Trash can take: on a tmpfs temporary folder or a read-only mount
    // every cleaning would end partial, and "Limpiar todo lo seguro" could never succeed.
    std::erase_if(items,
                  [](const JunkItem &i) { return i.size <= 0 || !FileSystem::canTrash(i.path); });
    std::stable_sort(items.begin(), items.end(),
                     [](const JunkItem &a, const JunkItem &b) { return a.size > b.size; });
    report.items = std::move(items);
    // Only the places a scan reads (a silent music folder leaves no junk out), each once, and
    // none inside another one named.
    const std::vector<std::string> read{account.cache, account.logs, account.temporary,
                                        account.data, account.config};
    const auto silentAround = [&](const std::string &place) {
        return std::any_of(read.begin(), read.end(), [&](const std::string &other) {
            return other != place && !account.answers(other) && isSameOrInside(place, other);
        });
    };
    for (const std::string &place : read)
        if (!account.answers(place) && !silentAround(place) &&
            std::find(report.silentPlaces.begin(), report.silentPlaces.end(), place) ==
                report.silentPlaces.end())
            report.silentPlaces.push_back(place);
    return report;
}

std::vector<JunkItem> children(const std::string &folder, JunkKind kind,
                               std::optional<int> olderThanDays,
                               std::optional<std::uint32_t> ownedBy) {
    const std::set<std::string> mounts = mountPoints();
    return childrenIn(folder, readPlace(folder, Places::homeFolder(), mounts), kind, olderThanDays,
                      ownedBy, {});
}

std::vector<QString> installedAppTokens() {
    return InstalledNames::ofThisDesktop().all();
}

std::string originName(std::string_view name, std::string_view fallback) {
    std::string stripped;
    for (std::size_t i = 0; i < name.size();) {
        if (name.substr(i, 4) == "com.") {
            i += 4;
        } else {
            stripped.push_back(name[i]);
            ++i;
        }
    }
    const std::string_view piece = lastDotPiece(stripped);
    return piece.empty() ? std::string(fallback) : std::string(piece);
}

std::int64_t allocatedSize(const std::string &path) {
    return measured(path, FileSystem::readAttributes(path));
}

} // namespace moravik::JunkScanner

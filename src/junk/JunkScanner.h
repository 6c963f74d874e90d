#pragma once
// Finds junk in the current user's account: caches, logs, old temporary entries and possible
// leftovers of applications that are no longer installed. Stateless and read-only: it never
// changes the file system and never fails; unreadable places shrink the result. Safe to call on
// any thread. Every place, the PATH and the desktop-entry folders come from the environment
// (HOME, TMPDIR, XDG_*, PATH), so a test can point them at folders of its own. Only what the
// Trash can take is offered (GIO's access::can-trash): nothing on a tmpfs or a read-only mount,
// and no mount point (told from the mount table, never asked). Sizes count this disk only: a
// walk does not cross into another mount. A place that does not answer within a few seconds (a
// dead network or FUSE mount) is left out. Each item records the identity of its path.

#include "junk/JunkItem.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace moravik::JunkScanner {

// Every candidate of size > 0, largest first; equal sizes keep collection order (caches, logs,
// temporary entries, leftovers of the data folder, leftovers of the config folder). Once `stop`
// is requested no further folder is entered: the result is incomplete, for nobody to show.
std::vector<JunkItem> scan(std::stop_token stop = {});

// What a scan found, and what it could not look at.
struct Report {
    std::vector<JunkItem> items;           // as scan() gives them
    std::vector<std::string> silentPlaces; // places left out as they did not answer, as named
    bool leftoversUnchecked = false;       // what is installed could not be read: none offered
    Report() = default;
    Report(std::vector<JunkItem> found) : items(std::move(found)) {} // a scan that missed nothing
};

// scan(), with what it left out.
Report scanWithReport(std::stop_token stop = {});

// The visible, non-link entries directly inside `folder`, each measured with allocatedSize.
// With `olderThanDays`, entries modified less than that many calendar days ago are left out
// (an unknown date keeps the entry). With `ownedBy`, only entries of that uid are kept (an
// unknown owner drops the entry). A folder that cannot be listed gives nothing.
std::vector<JunkItem> children(const std::string &folder, JunkKind kind,
                               std::optional<int> olderThanDays,
                               std::optional<std::uint32_t> ownedBy = std::nullopt);

// Every normalised name of what is installed (InstalledNames::all): desktop entries' ids,
// names, window classes, programs and their makers, the programs on PATH and the fixed
// desktop-infrastructure names.
std::vector<QString> installedAppTokens();

// "com." removed everywhere, then the piece after the last dot; `fallback` when that is empty.
std::string originName(std::string_view name, std::string_view fallback);

// On-disk bytes of a regular file, or of every regular file below a folder (hidden entries
// skipped, links never followed, other mounts not entered). A link, a special file or an unreadable
// entry weighs 0.
std::int64_t allocatedSize(const std::string &path);

} // namespace moravik::JunkScanner

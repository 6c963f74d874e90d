// GIO before Qt: it names a struct member "signals".
#include <gio/gdesktopappinfo.h>

#include "platform/InstalledApplications.h"

#include "platform/FileAttributes.h"
#include "platform/FolderListing.h"
#include "platform/PathBytes.h"
#include "platform/Places.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>
#include <sys/stat.h>

namespace moravik::InstalledApplications {

namespace {

constexpr int kDeepestApplicationsFolder = 8;

// The folders that hold desktop entries, in lookup order. Flatpak and snap exports are added
// when XDG_DATA_DIRS does not name them (sessions started without their profile scripts).
std::vector<std::string> applicationFolders() {
    std::vector<std::string> dataFolders{Places::dataHome()};
    for (auto &d : Places::dataDirs())
        dataFolders.push_back(std::move(d));
    for (const std::string &exports :
         {std::string("/var/lib/flatpak/exports/share"),
          PathBytes::appending(Places::dataHome(), "flatpak/exports/share"),
          std::string("/var/lib/snapd/desktop")})
        if (std::find(dataFolders.begin(), dataFolders.end(), exports) == dataFolders.end())
            dataFolders.push_back(exports);
    for (auto &d : dataFolders)
        d = PathBytes::appending(d, "applications");
    return dataFolders;
}

std::string owned(char *text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// The file `program` names (through PATH when it has no folder), links resolved.
std::string realProgramPath(const char *program) {
    if (!program || !*program)
        return {};
    const std::string found = owned(g_find_program_in_path(program));
    return found.empty() ? std::string() : FileSystem::canonicalPath(found).value_or(found);
}

// Desktop-entry ids are paths below an applications folder with "/" read as "-"; the first
// folder that has an id wins, as in the desktop-entry lookup. Not g_app_info_get_all(): GLib
// reads XDG_DATA_DIRS once per process, so it would miss the exports added above and any
// change of the environment after its first call.
void collect(const std::string &folder, const std::string &idPrefix, int depth,
             std::set<std::string> &seenIds, std::vector<DesktopEntry> &entries) {
    const auto listing = FileSystem::listChildren(folder, true);
    if (!listing)
        return;
    for (const auto &child : *listing) {
        const std::string name(PathBytes::lastComponent(child.path));
        if (child.attributes && child.attributes->isDirectory) {
            if (depth < kDeepestApplicationsFolder)
                collect(child.path, idPrefix + name + "-", depth + 1, seenIds, entries);
            continue;
        }
        if (PathBytes::extension(name) != "desktop")
            continue;
        const std::string id = idPrefix + name;
        if (!seenIds.insert(id).second)
            continue;
        // GLib would block for good opening a FIFO; links to entries (flatpak and snap exports)
        // are read through.
        struct stat target {};
        if (::stat(child.path.c_str(), &target) != 0 || !S_ISREG(target.st_mode))
            continue;
        // GDesktopAppInfo parses the entry and refuses one whose program is not installed.
        GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(child.path.c_str());
        if (!info)
            continue;
        if (!g_desktop_app_info_get_is_hidden(info)) {
            const char *localName = g_app_info_get_name(G_APP_INFO(info));
            const char *program = g_app_info_get_executable(G_APP_INFO(info));
            const char *wmClass = g_desktop_app_info_get_startup_wm_class(info);
            entries.push_back(DesktopEntry{
                id, localName ? localName : "", owned(g_desktop_app_info_get_string(info, "Name")),
                program ? program : "", realProgramPath(program), wmClass ? wmClass : ""});
        }
        g_object_unref(info);
    }
}

} // namespace

std::vector<DesktopEntry> desktopEntries() {
    std::vector<DesktopEntry> entries;
    std::set<std::string> seenIds;
    for (const std::string &folder : applicationFolders())
        collect(folder, "", 0, seenIds, entries);
    return entries;
}

std::vector<std::string> pathPrograms() {
    std::vector<std::string> programs;
    const char *pathVariable = std::getenv("PATH");
    std::string_view rest = pathVariable ? pathVariable : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty() || folder.front() != '/')
            continue; // relative entries name wherever the program happens to run
        const auto listing = FileSystem::listChildren(folder, false);
        if (!listing)
            continue;
        for (const auto &child : *listing)
            if (!child.attributes || !child.attributes->isDirectory)
                programs.push_back(child.path);
    }
    return programs;
}

} // namespace moravik::InstalledApplications

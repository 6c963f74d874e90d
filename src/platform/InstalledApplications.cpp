#include "platform/InstalledApplications.h"

#include "platform/FileAttributes.h"
#include "platform/FolderListing.h"
#include "platform/PathBytes.h"
#include "platform/Places.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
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

// The program an Exec line runs: its first word, as the shell would split it.
std::string programOf(const std::string &exec) {
    int argc = 0;
    char **argv = nullptr;
    if (!g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr))
        return {};
    std::string program = argc > 0 ? argv[0] : "";
    g_strfreev(argv);
    return program;
}

// An application entry that is not hidden and whose programs are installed, read the way the
// desktop's own lookup reads it (Type=Application, TryExec and Exec found on PATH). Read as a
// plain key file: GDesktopAppInfo starts a thread that watches every applications folder for the
// rest of the process, which a scan that reads the entries once has no use for.
std::optional<DesktopEntry> readEntry(const std::string &path, const std::string &id) {
    constexpr const char *group = G_KEY_FILE_DESKTOP_GROUP;
    GKeyFile *file = g_key_file_new();
    std::optional<DesktopEntry> entry;
    const auto text = [&](const char *key) {
        return owned(g_key_file_get_string(file, group, key, nullptr));
    };
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr) &&
        owned(g_key_file_get_start_group(file)) == group &&
        text(G_KEY_FILE_DESKTOP_KEY_TYPE) == G_KEY_FILE_DESKTOP_TYPE_APPLICATION &&
        !g_key_file_get_boolean(file, group, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr)) {
        const std::string tryExec = text(G_KEY_FILE_DESKTOP_KEY_TRY_EXEC);
        const std::string exec = text(G_KEY_FILE_DESKTOP_KEY_EXEC);
        const std::string program = exec.empty() ? std::string() : programOf(exec);
        const bool installed =
            (tryExec.empty() || !realProgramPath(tryExec.c_str()).empty()) &&
            (exec.empty() || (!program.empty() && !realProgramPath(program.c_str()).empty()));
        if (installed)
            entry = DesktopEntry{id,
                                 owned(g_key_file_get_locale_string(
                                     file, group, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr, nullptr)),
                                 text(G_KEY_FILE_DESKTOP_KEY_NAME),
                                 program,
                                 realProgramPath(program.c_str()),
                                 text(G_KEY_FILE_DESKTOP_KEY_STARTUP_WM_CLASS)};
    }
    g_key_file_free(file);
    return entry;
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
        // Reading a FIFO would block for good; links to entries (flatpak and snap exports) are
        // read through.
        struct stat target {};
        if (::stat(child.path.c_str(), &target) != 0 || !S_ISREG(target.st_mode))
            continue;
        if (auto entry = readEntry(child.path, id))
            entries.push_back(std::move(*entry));
    }
}

// The absolute folders PATH names, in its order: relative entries name wherever the program
// happens to run.
std::vector<std::string> pathFolders() {
    std::vector<std::string> folders;
    const char *pathVariable = std::getenv("PATH");
    std::string_view rest = pathVariable ? pathVariable : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (!folder.empty() && folder.front() == '/')
            folders.push_back(std::move(folder));
    }
    return folders;
}

} // namespace

std::vector<std::string> foldersRead() {
    std::vector<std::string> folders = applicationFolders();
    for (auto &f : pathFolders())
        folders.push_back(std::move(f));
    return folders;
}

std::vector<DesktopEntry> desktopEntries() {
    std::vector<DesktopEntry> entries;
    std::set<std::string> seenIds;
    for (const std::string &folder : applicationFolders())
        collect(folder, "", 0, seenIds, entries);
    return entries;
}

std::vector<std::string> pathPrograms() {
    std::vector<std::string> programs;
    for (const std::string &folder : pathFolders()) {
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

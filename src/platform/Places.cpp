/*
 * Finds the user's folders from environment variables, the password database and user-dirs.dirs,
 * with fixed fallbacks. Nothing is cached here, so a changed environment shows at the next call.
 * The cache, data and configuration folders fall back to paths below homeFolder, and userDir finds
 * its file through configHome. Relative paths in the environment are ignored throughout.
 */
#include "platform/Places.h"

#include "platform/PathBytes.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace moravik::Places {

namespace {

std::string fromEnvironment(const char *variable, std::string_view fallbackUnderHome) {
    if (const char *v = std::getenv(variable); v && v[0] == '/')
        return v;
    return PathBytes::appending(homeFolder(), fallbackUnderHome);
}

std::string withoutTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

struct RoleInfo {
    const char *key;
    const char *defaultName;
};

RoleInfo roleInfo(UserDir role) {
    switch (role) {
    case UserDir::music:
        return {"XDG_MUSIC_DIR", "Music"};
    case UserDir::videos:
        return {"XDG_VIDEOS_DIR", "Videos"};
    case UserDir::pictures:
        return {"XDG_PICTURES_DIR", "Pictures"};
    case UserDir::documents:
        return {"XDG_DOCUMENTS_DIR", "Documents"};
    case UserDir::desktop:
        return {"XDG_DESKTOP_DIR", "Desktop"};
    case UserDir::download:
        return {"XDG_DOWNLOAD_DIR", "Downloads"};
    }
    return {"", ""};
}

// The value of `key` in user-dirs.dirs (shell syntax: KEY="$HOME/Name" or KEY="/abs"), with
// $HOME expanded; absent when the file or the key is missing.
std::optional<std::string> userDirsValue(const std::string &key) {
    std::ifstream in(PathBytes::appending(configHome(), "user-dirs.dirs"), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::optional<std::string> found;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l(line);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t'))
            l.remove_prefix(1);
        // The key must be followed directly by "=", so a longer name with the same start does not
        // match. The prefix test comes first: it proves the line long enough for
        // substr(key.size(), 1), which would throw on a shorter one.
        if (l.empty() || l.front() == '#' || l.substr(0, key.size()) != key ||
            l.substr(key.size(), 1) != "=")
            continue;
        l.remove_prefix(key.size() + 1);
        if (l.size() < 2 || l.front() != '"')
            continue;
        // The last quote closes the value; at position 0 it is the opening one and nothing closes
        // it. For "$HOME/Songs" in its quotes close is 12, and the value is the 11 bytes between.
        const auto close = l.rfind('"');
        if (close == 0)
            continue;
        std::string_view value = l.substr(1, close - 1);
        std::string expanded;
        if (value.substr(0, 5) == "$HOME") {
            // The home folder goes in before the unescaping loop, which sees just the rest of the
            // value, so a backslash in the home path survives.
            expanded = homeFolder();
            value.remove_prefix(5);
        } else if (value.empty() || value.front() != '/') {
            continue; // only $HOME-relative and absolute paths are valid there
        }
        // Shell escapes: \" \\ \$ stand for the character itself.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            expanded.push_back(value[i]);
        }
        found = expanded; // the last assignment wins, as in the shell
    }
    return found;
}

} // namespace

std::uint32_t userId() {
    return static_cast<std::uint32_t>(::getuid());
}

std::string homeFolder() {
    if (const char *home = std::getenv("HOME"); home && home[0] == '/')
        return withoutTrailingSlashes(home);
    // A later getpwuid call may overwrite the entry, so the path is copied out at once.
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return withoutTrailingSlashes(pw->pw_dir);
    return "/";
}

std::string temporaryFolder() {
    if (const char *tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') {
        // stat follows links, so a link to a folder is accepted.
        struct stat st {};
        if (::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode))
            return withoutTrailingSlashes(tmp);
    }
    return "/tmp";
}

std::string cacheHome() {
    return fromEnvironment("XDG_CACHE_HOME", ".cache");
}
std::string dataHome() {
    return fromEnvironment("XDG_DATA_HOME", ".local/share");
}
std::string configHome() {
    return fromEnvironment("XDG_CONFIG_HOME", ".config");
}

std::vector<std::string> dataDirs() {
    std::vector<std::string> dirs;
    if (const char *v = std::getenv("XDG_DATA_DIRS"); v && *v) {
        std::string_view rest(v);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const auto part = rest.substr(0, colon);
            if (!part.empty() && part.front() == '/')
                dirs.emplace_back(part);
            // Needed to end the loop: npos + 1 wraps to 0, and remove_prefix(0) would leave the
            // last part to be read again for good.
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    // Also reached when the variable is set but names no absolute path, as in "share:lib".
    if (dirs.empty())
        dirs = {"/usr/local/share", "/usr/share"};
    return dirs;
}

std::optional<std::string> userDir(UserDir role) {
    const RoleInfo info = roleInfo(role);
    const std::string home = homeFolder();
    std::string dir =
        userDirsValue(info.key).value_or(PathBytes::appending(home, info.defaultName));
    dir = withoutTrailingSlashes(dir);
    // Pointing a role at "$HOME/" is how user-dirs.dirs switches it off. Both sides have their
    // trailing slashes trimmed, so the comparison catches it.
    if (dir == home)
        return std::nullopt;
    return dir;
}

} // namespace moravik::Places

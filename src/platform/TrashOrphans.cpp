#include <glib.h>

#include "platform/FileAttributes.h"
#include "platform/PathBytes.h"
#include "platform/TrashOrphans.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace moravik::FileSystem {

namespace {

// GIO tries names until one has no info file; a Trash holding more than this many items of one
// name is not looked through further.
constexpr int kMostAttempts = 100000;

// There, even as a link that leads nowhere.
bool lexists(const std::string &p) {
    return readAttributes(p).has_value();
}

std::optional<dev_t> deviceOf(const std::string &p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_dev;
}

// The top of the file system that holds `folder`, as GIO finds it: the highest folder above it
// on the same device.
std::string topFolderOf(std::string folder, dev_t device) {
    while (folder != "/") {
        std::string parent(PathBytes::parentPath(folder));
        if (parent.empty())
            parent.assign(1, '/'); // not = "/": GCC 12 at -O3 warns falsely
        if (deviceOf(parent) != device)
            break;
        folder = std::move(parent);
    }
    return folder;
}

std::vector<std::string> trashesFor(const std::string &path, const struct stat &item) {
    const char *home = g_get_home_dir();
    if (home && deviceOf(home) == item.st_dev)
        return {std::string(g_get_user_data_dir()) + "/Trash"};
    std::string parent(PathBytes::parentPath(path));
    if (parent.empty())
        parent.assign(1, '/');
    const auto folder = canonicalPath(parent);
    if (!folder)
        return {};
    const auto device = deviceOf(*folder);
    if (!device)
        return {};
    const std::string top = topFolderOf(*folder, *device);
    const std::string base = top == "/" ? std::string() : top;
    const std::string uid = std::to_string(::geteuid());
    return {base + "/.Trash/" + uid, base + "/.Trash-" + uid};
}

} // namespace

std::string trashName(std::string_view basename, int attempt) {
    if (attempt <= 1)
        return std::string(basename);
    std::string number = ".";
    number += std::to_string(attempt);
    const auto dot = basename.find('.');
    if (dot == std::string_view::npos)
        return std::string(basename) + number;
    return std::string(basename.substr(0, dot)) + number + std::string(basename.substr(dot));
}

std::optional<std::string> trashEntryInTheWay(const std::string &path) {
    struct stat item {};
    if (::lstat(path.c_str(), &item) != 0)
        return std::nullopt; // GIO fails on it with its own text
    const std::string_view basename = PathBytes::lastComponent(path);
    for (const std::string &trash : trashesFor(path, item)) {
        for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
            const std::string name = trashName(basename, attempt);
            if (lexists(trash + "/info/" + name + ".trashinfo"))
                continue;
            const std::string taken = trash + "/files/" + name;
            if (lexists(taken))
                return taken;
            break;
        }
    }
    return std::nullopt;
}

} // namespace moravik::FileSystem

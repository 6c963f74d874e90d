#include <gio/gio.h>

#include "platform/TrashMove.h"

#include "common/DisplayText.h"
#include "platform/FileAttributes.h"
#include "platform/PathBytes.h"
#include "platform/TrashFailureText.h"
#include "platform/TrashOrphans.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace moravik::FileSystem {

namespace {

// Past this many names of one kind in one Trash the moved entry is not looked for further; GIO
// itself would have needed as many attempts.
constexpr int kMostNames = 100000;
// A .trashinfo holds one path of at most PATH_MAX bytes, each escaped in three: anything larger
// is not one.
constexpr std::size_t kLongestInfoFile = 64 * 1024;

struct TrashedEntry {
    std::string trash; // the Trash folder
    std::string name;  // in its files/ folder, and name + ".trashinfo" in its info/ folder
    std::string file() const { return trash + "/files/" + name; }
    std::string info() const { return trash + "/info/" + name + ".trashinfo"; }
};

QString quoted(std::string_view path) {
    return QStringLiteral("\u201c") + displayText(PathBytes::lastComponent(path)) +
           QStringLiteral("\u201d");
}

QString vanished(std::string_view path) {
    return QStringLiteral("No se ha movido a la Papelera: ") + quoted(path) +
           QStringLiteral(" ya no est\u00e1 en su sitio.");
}

QString refused(std::string_view path, IdentityCheck check) {
    switch (check) {
    case IdentityCheck::same:
        break;
    case IdentityCheck::missing:
        return vanished(path);
    case IdentityCheck::replaced:
        return QStringLiteral("No se ha movido a la Papelera: ") + quoted(path) +
               QStringLiteral(" ya no es el elemento analizado (una carpeta de su ruta se ha "
                              "cambiado o se ha sustituido por un enlace). Vuelve a analizar.");
    case IdentityCheck::unreadable:
        break;
    }
    return QStringLiteral("No se ha movido a la Papelera: no se ha podido comprobar que ") +
           quoted(path) + QStringLiteral(" siga siendo el elemento analizado.");
}

bool sameEntry(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool lexists(const std::string &p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// Where GIO put the entry that was `before`: the name in one of `trashes` whose files/ entry is
// that very entry. GIO takes the first name without an info file, so the search ends at a name
// that has neither.
std::optional<TrashedEntry> findTrashed(const std::vector<std::string> &trashes,
                                        std::string_view basename, const struct stat &before) {
    for (const std::string &trash : trashes) {
        for (int attempt = 1; attempt <= kMostNames; ++attempt) {
            TrashedEntry entry{trash, trashName(basename, attempt)};
            struct stat st {};
            if (::lstat(entry.file().c_str(), &st) == 0) {
                if (sameEntry(st, before))
                    return entry;
                continue;
            }
            if (!lexists(entry.info()))
                break;
        }
    }
    return std::nullopt;
}

std::optional<std::string> readSmallFile(const std::string &path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kLongestInfoFile)
            return std::nullopt;
    }
}

// The folder relative Path= values start from: the top of the Trash's file system
// ($topdir/.Trash-$uid or $topdir/.Trash/$uid).
std::string topOfTrash(const std::string &trash) {
    std::string top(PathBytes::parentPath(trash));
    if (PathBytes::lastComponent(top) == ".Trash")
        top = std::string(PathBytes::parentPath(top));
    return top.empty() ? std::string("/") : top;
}

std::string valueOf(GKeyFile *keys, const char *key) {
    gchar *value = g_key_file_get_value(keys, "Trash Info", key, nullptr);
    std::string out = value ? value : "";
    g_free(value);
    return out;
}

std::string folderOf(const std::string &path) {
    std::string folder(PathBytes::parentPath(path));
    return folder.empty() ? std::string("/") : folder;
}

// Puts the entry back at `original`, into the very folder it came from, unless something has
// taken that place since.
bool putBack(const TrashedEntry &entry, const std::string &original, const FileIdentity &folder) {
    UniqueFd dir(::open(folderOf(original).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat now {};
    if (!dir || ::fstat(dir.get(), &now) != 0 || FileIdentity{now.st_dev, now.st_ino} != folder)
        return false;
    const std::string name(PathBytes::lastComponent(original));
    return ::renameat2(AT_FDCWD, entry.file().c_str(), dir.get(), name.c_str(), RENAME_NOREPLACE) ==
           0;
}

// After the entry went back: the info file GIO made for it, when it is still the empty one.
// GIO reserves a name by creating its info file exclusively, and the entry was found under that
// name, so the file was made by this very move; empty, it holds nothing of anyone's. Anything
// else in it is left alone.
void dropEmptyInfo(const TrashedEntry &entry, const struct stat &seen) {
    const std::string folder = entry.trash + "/info";
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir)
        return;
    const std::string name = entry.name + ".trashinfo";
    struct stat now {};
    if (::fstatat(dir.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISREG(now.st_mode) || now.st_size != 0 || !sameEntry(now, seen) ||
        now.st_uid != ::geteuid())
        return;
    ::unlinkat(dir.get(), name.c_str(), 0);
}

QString notRestorable(std::string_view path, bool wentBack, const TrashedEntry &entry) {
    if (wentBack)
        return QStringLiteral("No se ha movido a la Papelera: no se ha podido guardar la "
                              "informaci\u00f3n para restaurar ") +
               quoted(path) +
               QStringLiteral(" (\u00bfest\u00e1 lleno el disco?). Sigue en su sitio.");
    return quoted(path) +
           QStringLiteral(" est\u00e1 en la Papelera sin la informaci\u00f3n para restaurarlo "
                          "(\u00bfest\u00e1 lleno el disco?) y no se ha podido devolver a su "
                          "sitio; est\u00e1 en ") +
           displayText(entry.file()) + QStringLiteral(".");
}

} // namespace

bool undoTrashMove(const std::string &trash, const std::string &name, const std::string &original,
                   const FileIdentity &folder) {
    const TrashedEntry entry{trash, name};
    struct stat infoSeen {};
    const bool infoThere = ::lstat(entry.info().c_str(), &infoSeen) == 0;
    if (!putBack(entry, original, folder))
        return false;
    if (infoThere)
        dropEmptyInfo(entry, infoSeen);
    return true;
}

RestoreInfo restoreInfo(const std::string &infoFile, const std::string &trash,
                        const std::string &original) {
    const auto text = readSmallFile(infoFile);
    if (!text)
        return RestoreInfo::missing;
    GKeyFile *keys = g_key_file_new();
    const bool loaded =
        g_key_file_load_from_data(keys, text->data(), text->size(), G_KEY_FILE_NONE, nullptr) &&
        g_key_file_has_group(keys, "Trash Info");
    const std::string path = loaded ? valueOf(keys, "Path") : std::string();
    const std::string date = loaded ? valueOf(keys, "DeletionDate") : std::string();
    g_key_file_free(keys);
    if (!loaded)
        return RestoreInfo::unreadable;
    gchar *decoded = path.empty() ? nullptr : g_uri_unescape_string(path.c_str(), nullptr);
    std::string recorded = decoded ? decoded : "";
    g_free(decoded);
    if (!recorded.empty() && recorded.front() != '/')
        recorded = PathBytes::appending(topOfTrash(trash), recorded);
    if (recorded.empty() || recorded != original)
        return RestoreInfo::wrongPath;
    if (date.empty())
        return RestoreInfo::missingDate;
    return RestoreInfo::complete;
}

TrashMoveResult moveToTrash(const std::string &path, const std::optional<PathIdentity> &expected) {
    // GIO would rename over an entry that sits in files/ without its info file. Looked at just
    // before the call: an entry that appears in between is still replaced.
    if (const auto taken = trashEntryInTheWay(path)) {
        return {false, QStringLiteral("No se ha movido a la Papelera: ya guarda otro "
                                      "elemento llamado \u201c") +
                           displayText(PathBytes::lastComponent(*taken)) +
                           QStringLiteral("\u201d, que se perder\u00eda.")};
    }
    GFile *file = g_file_new_for_path(path.c_str());
    gchar *gioPath = g_file_get_path(file);
    const std::string original = gioPath ? gioPath : path; // as GIO records it
    g_free(gioPath);

    struct stat before {};
    const bool known = ::lstat(original.c_str(), &before) == 0;
    if (!known && errno == ENOENT) {
        g_object_unref(file);
        return {false, vanished(original), true};
    }
    const std::vector<std::string> trashes =
        known ? trashFoldersFor(original, before) : std::vector<std::string>{};
    struct stat folderBefore {};
    const bool folderKnown = ::stat(folderOf(original).c_str(), &folderBefore) == 0;
    const std::string canonicalParent =
        canonicalPath(std::string(PathBytes::parentPath(original))).value_or(std::string());
    // Last, so that as little time as possible passes before GIO resolves the path again.
    if (expected) {
        const IdentityCheck check = checkIdentity(original, *expected);
        if (check != IdentityCheck::same) {
            g_object_unref(file);
            return {false, refused(original, check), check == IdentityCheck::missing};
        }
    }

    // g_file_trash moves a link itself, never its target, and fails (never deletes) when the
    // file system has no Trash it can use.
    GError *error = nullptr;
    const bool moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (!moved) {
        // GIO's message would follow the session's language: the reason is worded from its code.
        const int code =
            error && error->domain == G_IO_ERROR ? error->code : int(G_IO_ERROR_FAILED);
        if (error)
            g_error_free(error);
        if (code == G_IO_ERROR_NOT_FOUND)
            return {false, vanished(original), true};
        return {false, trashFailureText(code)};
    }
    if (!known)
        return {false, QStringLiteral("Se ha movido a la Papelera, pero no se ha podido "
                                      "comprobar que ") +
                           quoted(original) + QStringLiteral(" se pueda restaurar.")};

    const std::string_view basename = PathBytes::lastComponent(original);
    const auto entry = findTrashed(trashes, basename, before);
    if (!entry) {
        // What GIO moved is not the entry looked at: a folder of the path changed in between.
        return {false, QStringLiteral("No se ha podido comprobar la Papelera: ") +
                           quoted(original) +
                           QStringLiteral(" no est\u00e1 donde GIO dice haberlo movido. "
                                          "Revisa la Papelera.")};
    }
    RestoreInfo info = restoreInfo(entry->info(), entry->trash, original);
    if (info == RestoreInfo::wrongPath && !canonicalParent.empty())
        info = restoreInfo(entry->info(), entry->trash,
                           PathBytes::appending(canonicalParent, basename));
    if (info == RestoreInfo::complete)
        return {true, {}};

    const bool wentBack =
        folderKnown && undoTrashMove(entry->trash, entry->name, original,
                                     FileIdentity{folderBefore.st_dev, folderBefore.st_ino});
    return {false, notRestorable(original, wentBack, *entry)};
}

} // namespace moravik::FileSystem

/*
 * Checks the Trash from outside the program under test, by reading its files directly or by
 * running GIO's client. The Trash is found through XDG_DATA_HOME, which must be set before these
 * helpers are used. A recorded path is recovered by reading the entry's info file, checking its
 * form and decoding the value.
 */
#include "TrashInspection.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace moravik::TestSupport {

bool exists(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened yields an empty string, which recordedPath() then rejects for
    // lacking the header.
    s << in.rdbuf();
    return s.str();
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a%20b" becomes "a b"; a percent sign with fewer than two characters after it is copied
        // unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string trashFolder() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
}

std::string recordedPath(const std::string &name) {
    const std::string info = readFile(trashFolder() + "/info/" + name + ".trashinfo");
    const auto at = info.find("\nPath=");
    if (info.rfind("[Trash Info]\n", 0) != 0 || at == std::string::npos ||
        info.find("\nDeletionDate=") == std::string::npos)
        return {};
    // Searching from at + 1 steps over the newline that begins the match. With "/a%20b" right
    // after the header, at is 12 and end is 24, so the value is the 6 characters from 18.
    const auto end = info.find('\n', at + 1);
    return percentDecoded(info.substr(at + 6, end - at - 6));
}

std::string gioTrash(const QStringList &arguments) {
    // A test account's PATH may be a fixture folder: the programs are named by their paths.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    process.setProcessEnvironment(env);
    process.start(
        QStringLiteral("/usr/bin/dbus-run-session"),
        QStringList{QStringLiteral("--"), QStringLiteral("/usr/bin/gio"), QStringLiteral("trash")} +
            arguments);
    // Bounded at 30 seconds, so a hung client gives a readable message instead of blocking the
    // test.
    if (!process.waitForFinished(30000))
        return "(gio trash did not finish)";
    return process.readAllStandardOutput().toStdString() +
           process.readAllStandardError().toStdString();
}

std::int64_t allocatedBytesOnce(const std::string &folder,
                                std::set<std::pair<dev_t, ino_t>> &seen) {
    std::int64_t sum = 0;
    std::error_code ec;
    // The iterator starts with the folder's entries, so the folder's own blocks are not counted;
    // an error ends the walk with the sum so far.
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        struct stat st {};
        // insert() reports whether the pair is new, so a file with two hard links adds its blocks
        // once.
        if (::lstat(it->path().c_str(), &st) == 0 && seen.insert({st.st_dev, st.st_ino}).second)
            sum += static_cast<std::int64_t>(st.st_blocks) * 512;
    }
    return sum;
}

} // namespace moravik::TestSupport

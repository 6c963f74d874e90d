// The folder view over a synthetic result: the index built off the window's thread, then what
// the window's thread does: show the result (the scanned folder's children) and open folders,
// the widest one (a million files) among them (docs/performance.md).
//   bench-folder-view [MILLIONS_OF_FILES]
#include "spacemap/FolderIndex.h"
#include "spacemap/ui/FolderListModel.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace moravik;

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A folder every 40 files under a random earlier one, and one folder of a million files.
FileTable makeTable(std::size_t n, std::uint32_t &wide) {
    std::mt19937_64 rng(7);
    auto names = std::make_shared<NameArena>();
    NameArena::Cursor cursor(*names);
    std::vector<FileTable::Folder> folders;
    folders.push_back({0, cursor.append("/home/ana")});
    std::vector<FileTable::Record> records;
    records.reserve(n);
    wide = 1;
    folders.push_back({0, cursor.append("ancha")});
    std::uint32_t folder = 1;
    char buf[64];
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= 1000000 && i % 40 == 0) {
            const auto parent = static_cast<std::uint32_t>(rng() % folders.size());
            std::snprintf(buf, sizeof buf, "carpeta %zu", folders.size());
            folder = static_cast<std::uint32_t>(folders.size());
            folders.push_back({parent, cursor.append(buf)});
        }
        std::snprintf(buf, sizeof buf, "archivo %zu.dat", i);
        records.push_back({static_cast<std::int64_t>(4096 * (1 + rng() % 250000)),
                           folder | (5u << FileTable::kCategoryShift), cursor.append(buf)});
    }
    FileTable table(std::move(names), std::move(folders), std::move(records));
    table.computeFolderTotals({}, {}, 8);
    table.sortBySizeDescending(8);
    return table;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const std::size_t n = std::size_t(argc > 1 ? std::atof(argv[1]) * 1e6 : 10e6);
    std::uint32_t wide = 0;
    const FileTable table = makeTable(n, wide);
    auto start = std::chrono::steady_clock::now();
    const FolderIndex index(table);
    const double build = msSince(start);

    FolderListModel model;
    start = std::chrono::steady_clock::now();
    model.show(table, index);
    const double show = msSince(start);
    // The largest folder among the root's children, then every folder of its first row down.
    double worstOpen = 0;
    int opened = 0;
    for (int depth = 0; depth < 64 && model.count() > 0; ++depth) {
        start = std::chrono::steady_clock::now();
        if (!model.open(0))
            break;
        worstOpen = std::max(worstOpen, msSince(start));
        ++opened;
    }
    model.goTo(0);
    int wideRow = -1;
    for (int r = 0; r < model.count(); ++r)
        if (model.childAt(r)->isFolder && model.childAt(r)->index == wide)
            wideRow = r;
    start = std::chrono::steady_clock::now();
    model.open(wideRow);
    const double openWide = msSince(start);
    const int wideRows = model.count();
    start = std::chrono::steady_clock::now();
    model.goUp();
    const double goUp = msSince(start);
    // After a file goes to the Trash: the index follows the table without a rebuild.
    FolderIndex patched = index;
    start = std::chrono::steady_clock::now();
    patched.removeRecords({table.size() / 2});
    const double removeOne = msSince(start);
    std::printf("{\"removeOneMs\":%.1f}\n", removeOne);
    std::printf("{\"files\":%zu,\"folders\":%zu,\"indexBuildMs\":%.1f,\"showMs\":%.2f,"
                "\"openWorstMs\":%.2f,\"opened\":%d,\"openWideMs\":%.1f,\"wideRows\":%d,"
                "\"goUpMs\":%.2f}\n",
                table.size(), table.folderCount(), build, show, worstOpen, opened, openWide,
                wideRows, goUp);
    return 0;
}

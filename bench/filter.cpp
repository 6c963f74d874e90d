// Benchmark: the space map's filter and search over a synthetic result of 1,000,000 files.
//   bench-filter [--files N] [--rounds R] [--by-name]
// The names are folded once first, as the store does in the background on the first search
// (timed apart); --by-name searches name by name instead, as before the fold is ready.
// For each change of the search text ("a", "ab", "abc", cleared) or of the category, the time
// until the filtered count and the first 1000 rows (the texts the list shows) are ready, as
// the store does it. The result is laid out as a real scan leaves it: names written in walk
// order by several writers, records sorted by size afterwards.

#include "common/Formatters.h"
#include "common/DisplayText.h"
#include "spacemap/FileClassifier.h"
#include "spacemap/FileFilter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <ctime>
#include <sys/resource.h>
#include <vector>

using namespace moravik;

namespace {

FileTable syntheticResult(std::size_t n) {
    static const char *const stems[] = {
        "IMG_2023%02d%02d_%06d.jpg",
        "DSC%05d.JPG",
        "holiday-video-%02d-%d.mp4",
        "Informe_final_v%d_%d.docx",
        "canci\xc3\xb3n %d-%d.mp3",
        "v\xc3\xad"
        "deo_boda_%d_%d.mov",
        "index.%d.%d.js",
        "package-%d-%d.json",
        "README-%d-%d.md",
        "libfoo.so.%d.%d",
        "backup-%d-%d.tar.gz",
        "Presupuesto a\xc3\xb1o %d (%d).xlsx",
        "screenshot %d %d.png",
        "cache_%08x_%d.bin",
        "Foto %d d\xc3\xad"
        "a %d.HEIC",
    };
    std::mt19937 rng(42);
    auto names = std::make_shared<NameArena>();
    constexpr int kWriters = 8;
    std::vector<NameArena::Cursor> cursors;
    for (int w = 0; w < kWriters; ++w)
        cursors.emplace_back(*names);
    std::vector<FileTable::Folder> folders;
    folders.push_back({0, cursors[0].append("/home/ana")});
    std::vector<FileTable::Record> records;
    records.reserve(n);
    char buf[256];
    std::uint32_t folder = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 40 == 0) { // a new folder every 40 files, under a random earlier one
            const auto parent = static_cast<std::uint32_t>(rng() % folders.size());
            std::snprintf(buf, sizeof buf, "carpeta %zu", folders.size());
            folder = static_cast<std::uint32_t>(folders.size());
            folders.push_back({parent, cursors[rng() % kWriters].append(buf)});
        }
        const int stem = static_cast<int>(rng() % std::size(stems));
        const int a = static_cast<int>(rng() % 100000), b = static_cast<int>(rng() % 30);
        if (stem == 0)
            std::snprintf(buf, sizeof buf, stems[0], 1 + b % 12, 1 + a % 28, a);
        else
            std::snprintf(buf, sizeof buf, stems[stem], a, b);
        const auto category = FileClassifier::category(buf);
        const auto size = static_cast<std::int64_t>(4096 * (1 + rng() % 250000));
        records.push_back(FileTable::Record{
            size, folder | (static_cast<std::uint32_t>(category) << FileTable::kCategoryShift),
            cursors[rng() % kWriters].append(buf)});
    }
    FileTable::sortBySizeDescending(records, 8);
    // As the store keeps it: names rewritten in record order once the scan is done.
    return FileTable(std::move(names), std::move(folders), std::move(records))
        .withNamesInRecordOrder(8);
}

struct Row {
    QString name, parent, size;
};

// What the list model hands the view for its rows.
std::vector<Row> firstRows(const FileTable &files, const FilteredFiles &filtered) {
    std::vector<Row> rows;
    const std::size_t n = std::min<std::size_t>(filtered.size(), 1000);
    rows.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = filtered[k];
        rows.push_back({displayText(files.nameAt(i)), displayText(files.parentNameAt(i)),
                        Formatters::size(files.sizeAt(i))});
    }
    return rows;
}

// CPU time of every thread of the process so far.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    std::size_t files = 1'000'000;
    int rounds = 15;
    bool byName = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--by-name"))
            byName = true;
        else if (i + 1 < argc && !std::strcmp(argv[i], "--files"))
            files = std::strtoull(argv[++i], nullptr, 10);
        else if (i + 1 < argc && !std::strcmp(argv[i], "--rounds"))
            rounds = std::atoi(argv[++i]);
    }
    const FileTable table = syntheticResult(files);
    const FileFilter filter;
    std::printf("files %zu, filter threads %u, rounds %d, %s\n", table.size(), filter.threads(),
                rounds, byName ? "name by name" : "folded names");
    std::optional<FoldedNames> foldedNames;
    if (!byName) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto t0 = std::chrono::steady_clock::now();
        foldedNames = filter.fold(table);
        const auto t1 = std::chrono::steady_clock::now();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const auto cpu = [](const rusage &u) {
            return u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3 + u.ru_stime.tv_sec * 1e3 +
                   u.ru_stime.tv_usec / 1e3;
        };
        std::printf("fold %.1f ms (CPU %.1f ms), %zu bytes, %.2f bytes a file\n",
                    std::chrono::duration<double, std::milli>(t1 - t0).count(),
                    cpu(after) - cpu(before), foldedNames->memoryBytes(),
                    static_cast<double>(foldedNames->memoryBytes()) /
                        static_cast<double>(std::max<std::size_t>(1, table.size())));
    }
    const FoldedNames *folded = foldedNames ? &*foldedNames : nullptr;

    const std::vector<std::pair<const char *, FilterQuery>> steps = {
        {"search a", {FileCategory::all, "a"}},
        {"search ab", {FileCategory::all, "ab"}},
        {"search abc", {FileCategory::all, "abc"}},
        {"search cleared", {FileCategory::all, ""}},
        {"category images", {FileCategory::images, ""}},
        {"search 2023 in images", {FileCategory::images, "2023"}},
        {"category videos", {FileCategory::videos, "2023"}},
        {"category all", {FileCategory::all, "2023"}},
        {"search v\xc3\xad", {FileCategory::all, "v\xc3\xad"}},
        {"search cleared again", {FileCategory::all, ""}},
    };
    std::map<std::string, std::vector<double>> times, cpuTimes;
    std::vector<double> everyStep;
    FilteredFiles current = filter.run(table, {});
    FilterQuery currentQuery;
    std::size_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
        for (const auto &[label, query] : steps) {
            const double c0 = processCpuMs();
            const auto t0 = std::chrono::steady_clock::now();
            FilteredFiles next = filter.run(table, query, current, currentQuery, folded);
            const std::vector<Row> rows = firstRows(table, next);
            const auto t1 = std::chrono::steady_clock::now();
            const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
            cpuTimes[label].push_back(processCpuMs() - c0);
            times[label].push_back(ms);
            everyStep.push_back(ms);
            sink += rows.size() + next.size();
            current = std::move(next);
            currentQuery = query;
        }
    }
    for (const auto &[label, query] : steps) {
        const auto &t = times[label];
        std::printf("%-24s kept %8zu  median %7.2f ms  max %7.2f ms  CPU median %7.2f ms\n", label,
                    filter.run(table, query, folded).size(), median(t),
                    *std::max_element(t.begin(), t.end()), median(cpuTimes[label]));
    }
    std::printf("%-24s %17s median %7.2f ms  max %7.2f ms\n", "every change", "", median(everyStep),
                *std::max_element(everyStep.begin(), everyStep.end()));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS %.0f MB (%zu)\n", usage.ru_maxrss / 1024.0, sink % 10);
    return 0;
}

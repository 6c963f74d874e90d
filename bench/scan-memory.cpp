// A scan's peak memory a file, as moravik-scan --json gives it, and with --window also what the
// window does after a scan (names laid out for the search, the folder view's index). Prints one
// JSON line: files, seconds, windowSeconds (the window's part), startRssBytes (before the scan),
// peakRssBytes (docs/performance.md).
//   bench-scan-memory [--window] [--workers N] ROOT

#include "platform/FolderWalker.h"
#include "spacemap/FileScanner.h"
#include "spacemap/FolderIndex.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/resource.h>

namespace {
long long peakRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}
} // namespace

int main(int argc, char **argv) {
    bool window = false;
    unsigned workers = 0;
    std::string root;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--window")
            window = true;
        else if (a == "--workers" && i + 1 < argc)
            workers = static_cast<unsigned>(std::atoi(argv[++i]));
        else
            root = a;
    }
    if (root.empty()) {
        std::fprintf(stderr, "Uso: bench-scan-memory [--window] [--workers N] CARPETA\n");
        return 2;
    }
    const long long start = peakRssBytes();
    const auto begin = std::chrono::steady_clock::now();
    moravik::ScanResult r = workers ? moravik::FileScanner::scan(root, {}, workers)
                                    : moravik::FileScanner::scan(root, {});
    if (r.outOfMemory)
        return 1;
    moravik::FolderIndex index;
    const auto scanned = std::chrono::steady_clock::now();
    if (window) {
        r.files =
            std::move(r.files).withNamesInRecordOrder(moravik::FileSystem::defaultWorkerCount());
        index = moravik::FolderIndex(r.files);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double after =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - scanned).count();
    std::printf("{\"files\":%zu,\"seconds\":%.4f,\"windowSeconds\":%.4f,\"startRssBytes\":%lld,"
                "\"peakRssBytes\":%lld}\n",
                r.files.size(), seconds, after, start, peakRssBytes());
    return 0;
}

// Developer tool: runs the space map's scan over a folder and prints what it found.
//   moravik-scan [--list] [--progress] [--workers N] ROOT
// Without --list: one JSON line on stdout. With --list: SIZE\tCATEGORY\tPATH\0 per file on
// stdout in result order, and the JSON line on stderr.

#include "spacemap/FileScanner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

long long peakRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

int usage() {
    std::fprintf(stderr, "usage: moravik-scan [--list] [--progress] [--workers N] ROOT\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    bool list = false;
    bool progress = false;
    unsigned workers = 0;
    const char *root = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list") == 0)
            list = true;
        else if (std::strcmp(argv[i], "--progress") == 0)
            progress = true;
        else if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            workers = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (!root)
            root = argv[i];
        else
            return usage();
    }
    if (!root)
        return usage();

    moravik::FileScanner::Progress onProgress;
    if (progress)
        onProgress = [](std::int64_t n) { std::fprintf(stderr, "%lld\n", (long long)n); };

    const auto start = std::chrono::steady_clock::now();
    const moravik::ScanResult result = workers
                                           ? moravik::FileScanner::scan(root, onProgress, workers)
                                           : moravik::FileScanner::scan(root, onProgress);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Each file once, as the window counts it (a file with several names under its first).
    const long long totalSize = result.files.countedSize();

    if (list) {
        std::string line;
        for (std::size_t i = 0; i < result.files.size(); ++i) {
            line.clear();
            line += std::to_string(result.files.sizeAt(i));
            line += '\t';
            line += moravik::caseName(result.files.categoryAt(i));
            line += '\t';
            line += result.files.pathAt(i);
            line += '\0';
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        std::fflush(stdout);
    }
    std::fprintf(list ? stderr : stdout,
                 "{\"files\":%zu,\"skipped\":%lld,\"totalSize\":%lld,\"seconds\":%.4f,"
                 "\"peakRssBytes\":%lld}\n",
                 result.files.size(), static_cast<long long>(result.skipped), totalSize, seconds,
                 peakRssBytes());
    return 0;
}

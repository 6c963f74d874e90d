// Reads an exported analysis into the space map's table, as moravik-scan --json scans a tree
// into it, and prints one JSON line: files, seconds, peakRssBytes (docs/performance.md). With
// --window, also the names laid out for the search, as the window does after either.
//   bench-import [--window] FILE

#include "platform/FolderWalker.h"
#include "spacemap/NcduImport.h"

#include <chrono>
#include <cstdio>
#include <string_view>
#include <sys/resource.h>

int main(int argc, char **argv) {
    const bool window = argc == 3 && std::string_view(argv[1]) == "--window";
    if (argc != 2 && !window) {
        std::fprintf(stderr, "Uso: bench-import [--window] ARCHIVO\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    moravik::NcduImport::Result r = moravik::NcduImport::readPath(argv[argc - 1]);
    if (r.error) {
        std::fprintf(stderr, "%s\n", r.error->c_str());
        return 1;
    }
    if (window)
        r.scan.files = std::move(r.scan.files)
                           .withNamesInRecordOrder(moravik::FileSystem::defaultWorkerCount());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("{\"files\":%zu,\"seconds\":%.4f,\"peakRssBytes\":%lld}\n", r.scan.files.size(),
                seconds, static_cast<long long>(usage.ru_maxrss) * 1024);
    return 0;
}

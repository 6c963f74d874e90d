// Opens an exported analysis as the window does (the reader, then the names laid out for the
// search) and prints one JSON line: files, seconds, peakRssBytes (docs/performance.md).
//   bench-import FILE

#include "platform/FolderWalker.h"
#include "spacemap/NcduImport.h"

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Uso: bench-import ARCHIVO\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    moravik::NcduImport::Result r = moravik::NcduImport::readPath(argv[1]);
    if (r.error) {
        std::fprintf(stderr, "%s\n", r.error->c_str());
        return 1;
    }
    r.scan.files =
        std::move(r.scan.files).withNamesInRecordOrder(moravik::FileSystem::defaultWorkerCount());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("{\"files\":%zu,\"seconds\":%.4f,\"peakRssBytes\":%lld}\n", r.scan.files.size(),
                seconds, static_cast<long long>(usage.ru_maxrss) * 1024);
    return 0;
}

// Benchmark: JunkScanner::scan() over a fixture account with a 300,000-file cache tree, against
// `du -s` over the same folders. Median of 5 warm runs each.
//   bench-junk [--fixture DIR] [--files N] [--runs N]
// With --fixture, the account is built in DIR once and reused by later runs (the script runs
// the benchmark on all cores and under `taskset -c 0,1` over one fixture); without it, the
// account lives in a temporary folder that is removed at the end.

#include "junk/JunkScanner.h"
#include "platform/FolderWalker.h"

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using moravik::BenchSupport::median;
using moravik::BenchSupport::runDu;
using moravik::BenchSupport::seconds;

using Clock = std::chrono::steady_clock;
constexpr const char *kMarker = ".bench-junk-complete";

void makeFolder(const std::string &p) {
    std::filesystem::create_directories(p);
}

void writeFile(const std::string &p, std::size_t bytes) {
    static const std::string chunk(64 * 1024, 'j');
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(p.c_str());
        std::exit(1);
    }
    if (bytes > 0 && ::write(fd, chunk.data(), std::min(bytes, chunk.size())) < 0)
        std::perror(p.c_str());
    ::close(fd);
}

void age(const std::string &p, long seconds) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Deterministic: 200 application caches of 10 folders each, file sizes from a fixed sequence
// (1 byte to 12 KB), plus a few logs, temporary entries and support folders.
void buildAccount(const std::string &root, long files) {
    const std::string cache = root + "/home/.cache";
    const long apps = 200, foldersPerApp = 10;
    const long perFolder = std::max(1L, files / (apps * foldersPerApp));
    std::uint64_t seed = 0x9e3779b97f4a7c15ULL;
    long made = 0;
    for (long a = 0; a < apps; ++a) {
        for (long f = 0; f < foldersPerApp; ++f) {
            const std::string folder =
                cache + "/org.example.App" + std::to_string(a) + "/cache" + std::to_string(f);
            makeFolder(folder);
            for (long i = 0; i < perFolder && made < files; ++i, ++made) {
                seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
                writeFile(folder + "/entry" + std::to_string(i), 1 + (seed >> 33) % 12288);
            }
        }
    }
    makeFolder(root + "/home/.local/share/xorg");
    for (int i = 0; i < 5; ++i)
        writeFile(root + "/home/.local/share/xorg/Xorg." + std::to_string(i) + ".log", 20000);
    makeFolder(root + "/tmp");
    for (int i = 0; i < 20; ++i) {
        const std::string p = root + "/tmp/build-" + std::to_string(i);
        makeFolder(p);
        writeFile(p + "/out.o", 30000);
        age(p, (i % 2 ? 3 : 1) * 86400L);
    }
    for (const char *place : {"/home/.local/share/", "/home/.config/"})
        for (int i = 0; i < 40; ++i) {
            const std::string p = root + place + "Support" + std::to_string(i);
            makeFolder(p);
            writeFile(p + "/state", 9000);
        }
    makeFolder(root + "/system/applications");
    writeFile(root + "/" + kMarker, 0);
}

} // namespace

int main(int argc, char **argv) {
    std::string fixture;
    long files = 300000;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fixture") == 0 && i + 1 < argc)
            fixture = argv[++i];
        else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            files = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: bench-junk [--fixture DIR] [--files N] [--runs N]\n");
            return 2;
        }
    }
    const bool temporary = fixture.empty();
    if (temporary) {
        std::string pattern = "/tmp/moravik-bench-junk-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return 1;
        fixture = pattern;
    }
    struct stat st {};
    if (::stat((fixture + "/" + kMarker).c_str(), &st) != 0) {
        std::fprintf(stderr, "building %ld files in %s ...\n", files, fixture.c_str());
        const auto t0 = Clock::now();
        buildAccount(fixture, files);
        std::fprintf(stderr, "built in %.1f s\n", seconds(Clock::now() - t0));
    }

    const std::string home = fixture + "/home";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("TMPDIR", (fixture + "/tmp").c_str(), 1);
    // Desktop entries and PATH stay the machine's own: gathering them is part of a real scan.
    const std::vector<std::string> folders{home + "/.cache", home + "/.local/share",
                                           home + "/.config", fixture + "/tmp"};

    // Warm the caches.
    auto items = moravik::JunkScanner::scan();
    runDu(folders);

    std::vector<double> scanTimes, duTimes;
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        items = moravik::JunkScanner::scan();
        scanTimes.push_back(seconds(Clock::now() - t0));
        t0 = Clock::now();
        if (runDu(folders) != 0)
            std::fprintf(stderr, "du failed\n");
        duTimes.push_back(seconds(Clock::now() - t0));
    }
    std::int64_t total = 0;
    for (const auto &i : items)
        total += i.size;
    const double scan = median(scanTimes), du = median(duTimes);
    std::printf("{\"files\": %ld, \"workers\": %u, \"items\": %zu, \"bytes\": %lld, "
                "\"scan_median_s\": %.3f, \"du_median_s\": %.3f, \"scan_vs_du\": %.2f}\n",
                files, moravik::FileSystem::defaultWalkWorkers(), items.size(),
                static_cast<long long>(total), scan, du, scan / du);
    if (temporary) {
        std::error_code ec;
        std::filesystem::remove_all(fixture, ec); // the fixture this run built, nothing else
    }
    return 0;
}

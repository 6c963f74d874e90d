// Benchmark: the storage overview's category measurement against `du -s` over the same folders.
//   bench-overview --tree DIR [--files N] [--runs R]
// Builds (once; an existing tree is reused) a home folder of about N files under DIR with the
// usual user folders, points HOME and the XDG places at it, then times
// StorageOverviewScanner::categories(mainVolume) and `du -s` over every measured folder that
// exists, each run once to warm the cache and then R times. Prints the medians in seconds.
// Workers follow the CPU affinity, so `taskset -c 0,1 bench-overview ...` measures two cores.

#include "platform/FolderWalker.h"
#include "storage/StorageOverviewScanner.h"

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

namespace scanner = moravik::StorageOverviewScanner;

void makeFolder(const std::string &path) {
    std::string partial;
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            partial = path.substr(0, i);
            ::mkdir(partial.c_str(), 0755);
        }
    }
}

// Deterministic: the same N always gives the same tree.
void buildTree(const std::string &home, long files) {
    const char *folders[] = {"Music",   "Videos",    "Pictures",     "Documents",
                             "Desktop", "Downloads", "Applications", ".local/share/flatpak/app",
                             ".cache",  "Proyectos"};
    // Shares of the files per folder, in percent; .cache and Proyectos are walked by neither
    // tool's category folders (hidden, or outside them) and stand for the rest of a home.
    const int shares[] = {12, 4, 18, 20, 3, 10, 3, 10, 10, 10};
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<char> buffer(64 * 1024, 'x');
    long made = 0;
    for (std::size_t f = 0; f < std::size(folders); ++f) {
        const long count = files * shares[f] / 100;
        for (long i = 0; i < count; ++i, ++made) {
            // ~100 files per folder, folders three levels deep.
            const long leaf = i / 100;
            const std::string dir = home + "/" + folders[f] + "/d" + std::to_string(leaf / 100) +
                                    "/e" + std::to_string(leaf % 100 / 10) + "/f" +
                                    std::to_string(leaf % 10);
            if (i % 100 == 0)
                makeFolder(dir);
            const std::string path = dir + "/file" + std::to_string(i) + ".dat";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                continue;
            // Mostly small files, a few large ones, as in a real home.
            const std::uint32_t r = next();
            std::size_t bytes = r % 8192;
            if (r % 1000 == 0)
                bytes = buffer.size();
            if (bytes && ::write(fd, buffer.data(), bytes) < 0)
                std::perror("write");
            ::close(fd);
        }
    }
    std::fprintf(stderr, "built %ld files under %s\n", made, home.c_str());
}

int usage() {
    std::fprintf(stderr, "usage: bench-overview --tree DIR [--files N] [--runs R]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    std::string tree;
    long files = 500'000;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tree") == 0 && i + 1 < argc)
            tree = argv[++i];
        else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            files = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            return usage();
    }
    if (tree.empty() || tree[0] != '/')
        return usage();

    const std::string home = tree + "/home";
    struct stat st {};
    if (::stat((home + "/Music").c_str(), &st) != 0)
        buildTree(home, files);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

    const auto volumes = scanner::volumes();
    std::optional<moravik::VolumeInfo> main;
    if (!volumes.empty())
        main = volumes.front();

    std::vector<std::string> existing;
    for (const auto &f : scanner::measuredFolders())
        if (::stat(f.path.c_str(), &st) == 0)
            existing.push_back(f.path);

    const auto timeCategories = [&] {
        const auto start = std::chrono::steady_clock::now();
        const auto result = scanner::categories(main);
        const double s = seconds(std::chrono::steady_clock::now() - start);
        std::int64_t known = 0;
        for (const auto &c : result)
            if (c.kind != moravik::StorageKind::system)
                known += c.size;
        return std::pair{s, known};
    };
    const auto timeDu = [&] {
        const auto start = std::chrono::steady_clock::now();
        if (runDu(existing) < 0)
            return -1.0;
        return seconds(std::chrono::steady_clock::now() - start);
    };

    const auto [warmCategories, known] = timeCategories();
    (void)warmCategories;
    timeDu();
    std::vector<double> ours, du;
    for (int r = 0; r < runs; ++r) {
        ours.push_back(timeCategories().first);
        du.push_back(timeDu());
    }
    std::printf("{\"workers\": %u, \"folders\": %zu, \"knownBytes\": %lld, \"runs\": %d, "
                "\"categoriesMedianSeconds\": %.3f, \"duMedianSeconds\": %.3f}\n",
                moravik::FileSystem::defaultWalkWorkers(), existing.size(),
                static_cast<long long>(known), runs, median(ours), median(du));
    return 0;
}

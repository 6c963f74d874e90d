// Developer tool: builds the benchmark tree, deterministically.
//   moravik-make-tree ROOT [SCALE [NAME_FACTOR]]
// SCALE 1 (default) makes about 1,000,000 regular files: a wide folder of 100,000 files, a
// chain 2,000 folders deep, and a home-like tree of 12,000 folders three levels down. Sizes
// and names come from a fixed hash, so every run builds the same tree. NAME_FACTOR 2 makes
// file names twice as long on average (about 42 bytes instead of 21), for memory figures.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

const char *const kExtensions[] = {".jpg", ".mp4", ".txt", ".zip", ".c",  ".h",   "",
                                   ".png", ".pdf", ".mov", ".gz",  ".so", ".json"};

int mkdirAt(int dir, const std::string &name) {
    if (::mkdirat(dir, name.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(name.c_str());
        std::exit(1);
    }
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(name.c_str());
        std::exit(1);
    }
    return fd;
}

constexpr double kAverageName = 20.8; // bytes, with NAME_FACTOR 1
std::string padding;                  // added to every file name before its extension

void files(int dir, std::uint64_t seed, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint64_t h = mix(seed * 1000003 + std::uint64_t(i));
        std::string name = "file-" + std::to_string(h % 100000) + "-" + std::to_string(i);
        if (h % 7 == 0)
            name += "-with-a-longer-descriptive-name";
        name += padding;
        name += kExtensions[(h >> 8) % (sizeof kExtensions / sizeof *kExtensions)];
        const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(name.c_str());
            std::exit(1);
        }
        // Blocks allocated, not written: the same sizes on disk, and a tree of ten million
        // files fits a small loop-mounted image.
        const off_t bytes = off_t((h >> 16) % 4) * 400;
        if (bytes && ::fallocate(fd, 0, 0, bytes) != 0) {
            std::perror("fallocate");
            std::exit(1);
        }
        ::close(fd);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: moravik-make-tree ROOT [SCALE [NAME_FACTOR]]\n");
        return 2;
    }
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    const double nameFactor = argc > 3 ? std::atof(argv[3]) : 1.0;
    if (nameFactor > 1) {
        const auto extra = std::size_t((nameFactor - 1) * kAverageName + 0.5);
        padding = "-";
        while (padding.size() < extra)
            padding += "padding-";
        padding.resize(extra);
    }
    ::mkdir(argv[1], 0755);
    const int root = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(argv[1]);
        return 1;
    }

    const int tops = std::max(1, int(40 * scale));
    std::vector<std::thread> workers;
    workers.reserve(std::size_t(tops) + 2);
    // Wide: one folder with many entries.
    workers.emplace_back([&] {
        const int wide = mkdirAt(root, "wide");
        files(wide, 1, int(100000 * scale));
        ::close(wide);
    });
    // Deep: a long chain with files at every level.
    workers.emplace_back([&] {
        int fd = mkdirAt(root, "deep");
        for (int level = 0; level < int(2000 * scale); ++level) {
            files(fd, 100000 + std::uint64_t(level), 20);
            const int next = mkdirAt(fd, "level-" + std::to_string(level));
            ::close(fd);
            fd = next;
        }
        ::close(fd);
    });
    // Home-like: 40 × 25 × 12 folders; each of the 40 built by its own thread.
    const int home = mkdirAt(root, "home");
    for (int a = 0; a < tops; ++a) {
        workers.emplace_back([=] {
            const int da = mkdirAt(home, "project-" + std::to_string(a));
            for (int b = 0; b < 25; ++b) {
                const int db = mkdirAt(da, "module-" + std::to_string(b));
                for (int c = 0; c < 12; ++c) {
                    const int dc = mkdirAt(db, "part-" + std::to_string(c));
                    files(dc,
                          1000000 + std::uint64_t(a) * 10000 + std::uint64_t(b) * 100 +
                              std::uint64_t(c),
                          72);
                    ::close(dc);
                }
                ::close(db);
            }
            ::close(da);
        });
    }
    for (auto &w : workers)
        w.join();
    return 0;
}

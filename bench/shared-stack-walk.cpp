// Benchmark reference, kept deliberately plain: N threads share ONE stack of open folders under
// one lock. Each lists a folder with getdents64, reads each regular file with statx relative to
// the folder's descriptor, opens each child folder at once and pushes it. Dot-names are
// skipped, as the scan skips hidden entries; a file with several names counts once. Only
// counts: it is what moravik-bare-walk has to beat.
//   moravik-shared-stack-walk [--workers N] ROOT   (default 8 workers)

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The record layout getdents64 writes into the buffer. Records vary in length because d_name runs
// past the fixed part, so the next one is found through d_reclen, not sizeof.
struct linux_dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// O_NOFOLLOW applies to ROOT as well: a ROOT that is itself a symbolic link is refused.
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr unsigned kMask =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_NLINK | STATX_INO;

// Guards the stack, busy, the totals and both linked vectors while workers run.
std::mutex mutex;
std::condition_variable cv;
std::vector<int> stack;
// Folders popped whose children are not yet pushed. An empty stack means the end only when this is
// 0.
unsigned busy = 0;
long totalFiles = 0, totalFolders = 0;
std::int64_t totalBytes = 0;
// One entry per name found with a link count above 1; linkedBytes holds its size at the same
// index.
std::vector<std::pair<std::uint64_t, std::uint64_t>> linked; // (device, inode) seen twice+
std::vector<std::int64_t> linkedBytes;

// Counts into locals and merges them once at the end, so the lock is taken per folder, not per
// file.
void work() {
    std::vector<char> buffer(64 * 1024);
    std::vector<int> found;
    std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::int64_t>> links;
    long files = 0, folders = 0;
    std::int64_t bytes = 0;
    for (;;) {
        int fd;
        {
            std::unique_lock lock(mutex);
            cv.wait(lock, [] { return !stack.empty() || busy == 0; });
            if (stack.empty())
                break;
            fd = stack.back();
            stack.pop_back();
            // Raised under the same lock as the pop; otherwise another worker could see an empty
            // stack with nobody busy and leave too early.
            ++busy;
        }
        ++folders;
        long n;
        while ((n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size())) > 0) {
            for (long off = 0; off < n;) {
                const auto *e = reinterpret_cast<const linux_dirent64 *>(buffer.data() + off);
                // Advanced before any continue, or a skipped entry would be read again forever.
                off += e->d_reclen;
                if (e->d_name[0] == '.')
                    continue;
                unsigned char type = e->d_type;
                // Some filesystems report DT_UNKNOWN, so statx has to settle the type.
                if (type == DT_REG || type == DT_UNKNOWN) {
                    struct statx st {};
                    if (statx(fd, e->d_name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, kMask,
                              &st) != 0)
                        continue;
                    if (S_ISREG(st.stx_mode)) {
                        // Allocated space, not file length: stx_blocks counts 512-byte units, so 8
                        // blocks give 4096 bytes.
                        const std::int64_t size = std::int64_t(st.stx_blocks) * 512;
                        if (st.stx_nlink > 1) {
                            links.push_back(
                                {{(std::uint64_t(st.stx_dev_major) << 32) | st.stx_dev_minor,
                                  st.stx_ino},
                                 size});
                        } else {
                            ++files;
                            bytes += size;
                        }
                        continue;
                    }
                    type = S_ISDIR(st.stx_mode) ? DT_DIR : DT_UNKNOWN;
                }
                if (type == DT_DIR) {
                    // Opened relative to fd, so this must come before fd is closed.
                    const int child = ::openat(fd, e->d_name, kOpenFlags);
                    if (child >= 0)
                        found.push_back(child);
                }
            }
        }
        ::close(fd);
        std::lock_guard lock(mutex);
        // Children go in before busy drops, within one locked section, so no waiter can mistake
        // the gap for the end. All are woken because there may be several new folders, or none
        // left and everyone must exit.
        stack.insert(stack.end(), found.begin(), found.end());
        found.clear();
        --busy;
        cv.notify_all();
    }
    std::lock_guard lock(mutex);
    totalFiles += files;
    totalFolders += folders;
    totalBytes += bytes;
    for (const auto &l : links) {
        linked.push_back(l.first);
        linkedBytes.push_back(l.second);
    }
}

} // namespace

int main(int argc, char **argv) {
    unsigned workers = 8;
    const char *root = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            workers = unsigned(std::max(1ul, std::strtoul(argv[++i], nullptr, 10)));
        else
            root = argv[i];
    }
    if (!root) {
        std::fprintf(stderr, "usage: moravik-shared-stack-walk [--workers N] ROOT\n");
        return 2;
    }
    // Every listed folder waits open on the stack.
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    const int fd = ::open(root, kOpenFlags);
    if (fd < 0) {
        std::perror(root);
        return 1;
    }
    // Pushed before any thread starts: a worker finding the stack empty and busy 0 would quit at
    // once.
    stack.push_back(fd);
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < workers; ++k)
        threads.emplace_back(work);
    for (auto &t : threads)
        t.join();
    // Files with several names: once each.
    std::vector<std::size_t> order(linked.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // Sorts indexes, leaving linked and linkedBytes aligned, and brings equal keys together.
    std::sort(order.begin(), order.end(),
              [](std::size_t a, std::size_t b) { return linked[a] < linked[b]; });
    // Counts the first of each run of equal keys: inodes 5, 9, 5 on one device sort to 5, 5, 9 and
    // add two files.
    for (std::size_t k = 0; k < order.size(); ++k)
        if (k == 0 || linked[order[k]] != linked[order[k - 1]]) {
            ++totalFiles;
            totalBytes += linkedBytes[order[k]];
        }
    std::printf("{\"files\":%ld,\"totalSize\":%lld,\"folders\":%ld}\n", totalFiles,
                static_cast<long long>(totalBytes), totalFolders);
    return 0;
}

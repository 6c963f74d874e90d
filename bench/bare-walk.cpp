// Benchmark yardstick: the least a parallel walk can do. Lists every folder with getdents64,
// reads each regular file's attributes with statx relative to its folder's descriptor and only
// counts (files and allocated bytes, a file with several names once; dot-names skipped, as the
// scan skips hidden entries), so that its counts equal moravik-scan's.
//   moravik-bare-walk [--workers N] [--max-workers N] [--buffer KIB] [--no-split]
//                     [--files-first] [--sort-inode] [--mask scan|least] ROOT...
// One worker per CPU the process may run on, and one more, ready when a worker sleeps briefly
// (a lock, a page fault, a read) or loses its CPU to another process. Warm, more would only take
// turns on the same CPUs; cold, a worker waits on the disk most of the time, so while sampled
// listings sleep (one in four, timed by the thread's voluntary context switches) a worker is added,
// up to --max-workers (default 64, or two per CPU if that is more). --workers N fixes the count.
// Each worker keeps its own stack and gives the older half away when another is idle. A listing's
// child folders are opened before its files are read. While a worker is idle, each batch of a
// listing goes to it as it comes, files only: the lister keeps the batch's folders and goes on
// down, so a wide folder is read by all and a deep chain is descended with no wake-up between its
// levels while others read each level's files. The options switch these off one by one to measure
// them (bench/scan-vs-peers.sh runs the defaults, the fastest measured: docs/performance.md).

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

struct linux_dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// What the scan reads, and the least that tells a regular file and its allocated bytes.
constexpr unsigned kScanMask =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_NLINK | STATX_INO;
constexpr unsigned kLeastMask = STATX_TYPE | STATX_BLOCKS | STATX_NLINK | STATX_INO;
constexpr unsigned kSampleEvery = 4; // listings and batches a worker reads for each one it times
constexpr int kSleptToGrow = 5;      // of the last eight samples

struct Options {
    unsigned workers = 0;    // at the start
    unsigned maxWorkers = 0; // at most, while listings sleep on the disk
    std::size_t buffer = 64 * 1024;
    bool split = true;
    bool dirsFirst = true;
    bool sortInode = false;
    unsigned mask = kScanMask;
};

// An open folder; closed once its listing and every handed-out batch of it are done.
struct Dir {
    int fd;
    std::atomic<int> refs{1};
};

// A folder to list, or (with `entries`) a batch of its listing to read.
struct Item {
    Dir *dir = nullptr;
    char *entries = nullptr;
    std::size_t size = 0;
    bool dirsDone = false; // the batch's child folders were opened by its lister
};

struct Linked {
    std::uint64_t device, inode;
    std::int64_t bytes;
    bool operator<(const Linked &o) const {
        return std::tie(device, inode) < std::tie(o.device, o.inode);
    }
    bool operator==(const Linked &o) const { return device == o.device && inode == o.inode; }
};

class BareWalk {
public:
    explicit BareWalk(const Options &o) : o_(o) {}

    void run(const std::vector<int> &roots) {
        for (int fd : roots)
            shared_.push_back(Item{new Dir{fd}, nullptr, 0});
        outstanding_ = long(roots.size());
        workers_ = 1;
        for (unsigned k = 1; k < o_.workers; ++k)
            addWorker();
        work();
        // Nothing is outstanding now, so no worker can be added any more.
        for (auto &t : threads_)
            t.join();
        std::sort(linked_.begin(), linked_.end());
        for (std::size_t k = 0; k < linked_.size(); ++k)
            if (k == 0 || !(linked_[k] == linked_[k - 1])) {
                ++files_;
                bytes_ += linked_[k].bytes;
            }
    }

    long files_ = 0, folders_ = 0;
    std::int64_t bytes_ = 0;
    unsigned workers() const { return workers_.load(); }

private:
    struct Local {
        std::vector<Item> stack;
        std::vector<Linked> linked;
        std::vector<std::pair<ino64_t, const char *>> names; // --sort-inode
        long files = 0, folders = 0;
        std::int64_t bytes = 0;
        long found = 0; // items made by the current one
        unsigned clock = 0;
        unsigned slept = 0; // the last eight samples, one bit each
    };

    void work() {
        Local l;
        std::unique_ptr<char[]> buffer(new char[o_.buffer]);
        for (;;) {
            Item item;
            if (!l.stack.empty()) {
                item = l.stack.back();
                l.stack.pop_back();
            } else {
                std::unique_lock lock(mutex_);
                ++idle_;
                cv_.wait(lock, [this] { return !shared_.empty() || outstanding_.load() == 0; });
                --idle_;
                if (shared_.empty())
                    break;
                item = shared_.back();
                shared_.pop_back();
            }
            const bool sampled = workers_.load(std::memory_order_relaxed) < o_.maxWorkers &&
                                 ++l.clock % kSampleEvery == 0;
            rusage before{};
            const bool timed = sampled && ::getrusage(RUSAGE_THREAD, &before) == 0;
            if (item.entries) {
                entries(item.dir->fd, item.entries, item.size, item.dirsDone, l);
                delete[] item.entries;
                release(item.dir);
            } else {
                list(item.dir, buffer, l);
            }
            if (timed)
                sample(before, l);
            const long delta = l.found - 1;
            l.found = 0;
            if (outstanding_.fetch_add(delta) + delta == 0) {
                std::lock_guard lock(mutex_);
                cv_.notify_all();
            }
            if (l.stack.size() > 1 && idle_.load(std::memory_order_relaxed) > 0)
                share(l, l.stack.size() / 2);
        }
        std::lock_guard lock(mutex_);
        files_ += l.files;
        folders_ += l.folders;
        bytes_ += l.bytes;
        linked_.insert(linked_.end(), l.linked.begin(), l.linked.end());
    }

    // A listing or batch read from the disk sleeps; one from the cache does not (preemption is
    // an involuntary switch). While most of the last samples slept, each one that sleeps adds a
    // worker, so that more reads are in flight.
    void sample(const rusage &before, Local &l) {
        rusage after{};
        if (::getrusage(RUSAGE_THREAD, &after) != 0)
            return;
        l.slept = ((l.slept << 1) | (after.ru_nvcsw > before.ru_nvcsw ? 1u : 0u)) & 0xFFu;
        if ((l.slept & 1u) && __builtin_popcount(l.slept) >= kSleptToGrow)
            addWorker();
    }

    void addWorker() {
        unsigned now = workers_.load();
        do {
            if (now >= std::max(o_.workers, o_.maxWorkers))
                return;
        } while (!workers_.compare_exchange_weak(now, now + 1));
        std::lock_guard lock(threadsMutex_);
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            workers_.fetch_sub(1); // no thread to spare: the others go on
        }
    }

    // Items another worker may finish are counted first, so that the count cannot reach zero
    // while this one still works.
    void publish(Local &l) {
        if (l.found) {
            outstanding_.fetch_add(l.found);
            l.found = 0;
        }
    }

    // The oldest entries are the shallowest folders: the largest pieces of work.
    void share(Local &l, std::size_t n) {
        publish(l);
        auto &stack = l.stack;
        std::lock_guard lock(mutex_);
        shared_.insert(shared_.end(), stack.begin(), stack.begin() + long(n));
        stack.erase(stack.begin(), stack.begin() + long(n));
        cv_.notify_all();
    }

    void release(Dir *dir) {
        if (dir->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            ::close(dir->fd);
            delete dir;
        }
    }

    void list(Dir *dir, std::unique_ptr<char[]> &buffer, Local &l) {
        ++l.folders;
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dir->fd, buffer.get(), o_.buffer);
            if (n <= 0)
                break;
            if (o_.split && idle_.load(std::memory_order_relaxed) > 0) {
                // Someone is idle: this batch's files are theirs. Its folders stay here, so a
                // deep chain is descended with no wake-up between its levels.
                if (o_.dirsFirst)
                    openChildren(dir->fd, buffer.get(), std::size_t(n), l);
                dir->refs.fetch_add(1, std::memory_order_relaxed);
                Item part{dir, buffer.release(), std::size_t(n), o_.dirsFirst};
                buffer.reset(new char[o_.buffer]);
                ++l.found;
                publish(l);
                std::lock_guard lock(mutex_);
                shared_.push_back(part);
                cv_.notify_one();
                continue;
            }
            entries(dir->fd, buffer.get(), std::size_t(n), false, l);
        }
        release(dir);
    }

    void openChildren(int fd, const char *buffer, std::size_t size, Local &l) {
        for (std::size_t off = 0; off < size;) {
            const auto *e = reinterpret_cast<const linux_dirent64 *>(buffer + off);
            off += e->d_reclen;
            if (e->d_type == DT_DIR && e->d_name[0] != '.')
                openChild(fd, e->d_name, l);
        }
    }

    void entries(int fd, const char *buffer, std::size_t size, bool dirsDone, Local &l) {
        if (o_.dirsFirst && !dirsDone) {
            // Child folders first: offered to idle workers before this one reads the files;
            // the last one stays, to go on down.
            openChildren(fd, buffer, size, l);
            if (l.stack.size() > 1 && idle_.load(std::memory_order_relaxed) > 0)
                share(l, l.stack.size() - 1);
        }
        for (std::size_t off = 0; off < size;) {
            const auto *e = reinterpret_cast<const linux_dirent64 *>(buffer + off);
            off += e->d_reclen;
            if (e->d_name[0] == '.')
                continue;
            const unsigned char type = e->d_type;
            if (type == DT_DIR) {
                if (!o_.dirsFirst && !dirsDone)
                    openChild(fd, e->d_name, l);
            } else if (type == DT_REG || type == DT_UNKNOWN) {
                if (o_.sortInode)
                    l.names.emplace_back(e->d_ino, e->d_name);
                else
                    file(fd, e->d_name, l);
            }
        }
        if (o_.sortInode) {
            // Inode order: the inode table is read in order when cold.
            std::sort(l.names.begin(), l.names.end());
            for (const auto &[ino, name] : l.names)
                file(fd, name, l);
            l.names.clear();
        }
    }

    void file(int fd, const char *name, Local &l) {
        struct statx st {};
        if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, o_.mask, &st) != 0)
            return;
        if (S_ISREG(st.stx_mode)) {
            const std::int64_t bytes = std::int64_t(st.stx_blocks) * 512;
            if (st.stx_nlink > 1) {
                l.linked.push_back({(std::uint64_t(st.stx_dev_major) << 32) | st.stx_dev_minor,
                                    st.stx_ino, bytes});
            } else {
                ++l.files;
                l.bytes += bytes;
            }
        } else if (S_ISDIR(st.stx_mode)) { // a file system without d_type
            openChild(fd, name, l);
        }
    }

    void openChild(int fd, const char *name, Local &l) {
        const int child = ::openat(fd, name, kOpenFlags);
        if (child < 0)
            return;
        l.stack.push_back(Item{new Dir{child}, nullptr, 0});
        ++l.found;
    }

    const Options o_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Item> shared_;
    std::atomic<unsigned> idle_{0};
    std::atomic<long> outstanding_{0};
    std::vector<Linked> linked_;
    std::atomic<unsigned> workers_{0};
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
};

unsigned cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    unsigned fixed = 0;
    std::vector<const char *> roots;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--workers") == 0 && i + 1 < argc)
            fixed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(a, "--max-workers") == 0 && i + 1 < argc)
            o.maxWorkers = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(a, "--buffer") == 0 && i + 1 < argc)
            o.buffer = std::max(4ul, std::strtoul(argv[++i], nullptr, 10)) * 1024;
        else if (std::strcmp(a, "--no-split") == 0)
            o.split = false;
        else if (std::strcmp(a, "--files-first") == 0)
            o.dirsFirst = false;
        else if (std::strcmp(a, "--sort-inode") == 0)
            o.sortInode = true;
        else if (std::strcmp(a, "--mask") == 0 && i + 1 < argc)
            o.mask = std::strcmp(argv[++i], "least") == 0 ? kLeastMask : kScanMask;
        else
            roots.push_back(a);
    }
    if (roots.empty()) {
        std::fprintf(stderr,
                     "usage: moravik-bare-walk [--workers N] [--max-workers N] [--buffer KIB] "
                     "[--no-split] [--files-first] [--sort-inode] [--mask scan|least] "
                     "ROOT...\n");
        return 2;
    }
    // Warm, many workers beyond the CPUs cost CPU (4M files on 2 cores: 16 workers took 1.15
    // times the CPU of 2), one more saves time (on 2 cores 3 took 0.93 of 2's time at 1M; 16
    // took 0.86 of 15's on 15 CPUs at 4M); cold, more keep more inode reads in flight (1M files on
    // 2 cores: 10.6 s with 2 workers, 6.6 s with 8, 5.6 s with 16), so they are added while reads
    // sleep.
    if (fixed) {
        o.workers = fixed;
        o.maxWorkers = fixed;
    } else {
        o.workers = cores() + 1;
        if (!o.maxWorkers)
            o.maxWorkers = std::max(64u, 2 * o.workers);
    }
    // Listed folders wait open in the stacks: allow as many descriptors as may be.
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    std::vector<int> fds;
    for (const char *root : roots) {
        const int fd = ::open(root, kOpenFlags);
        if (fd < 0) {
            std::perror(root);
            return 1;
        }
        fds.push_back(fd);
    }
    BareWalk walk(o);
    walk.run(fds);
    std::printf("{\"files\":%ld,\"totalSize\":%lld,\"folders\":%ld,\"workers\":%u}\n", walk.files_,
                static_cast<long long>(walk.bytes_), walk.folders_, walk.workers());
    return 0;
}

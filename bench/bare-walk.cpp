// Benchmark yardstick: the least a parallel walk can do. Lists every folder with getdents64,
// reads each regular file's attributes with statx and only counts; nothing is kept.
//   moravik-bare-walk [--workers N] ROOT...
// Child folders are opened as soon as they are listed and handed over as descriptors; a worker
// keeps its own stack and gives half of it away only when another worker is idle.

#include <algorithm>
#include <atomic>
#include <condition_variable>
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
#include <thread>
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

class BareWalk {
public:
    explicit BareWalk(unsigned workers) : workers_(workers) {}

    void run(const std::vector<int> &roots) {
        stack_ = roots;
        std::vector<std::thread> threads;
        for (unsigned k = 1; k < workers_; ++k)
            threads.emplace_back([this] { work(); });
        work();
        for (auto &t : threads)
            t.join();
    }

    long files() const { return files_.load(); }
    long folders() const { return folders_.load(); }

private:
    void work() {
        std::vector<int> local;
        std::unique_ptr<char[]> buffer(new char[64 * 1024]);
        long files = 0, folders = 0;
        for (;;) {
            int fd;
            if (!local.empty()) {
                fd = local.back();
                local.pop_back();
            } else {
                std::unique_lock lock(mutex_);
                ++idle_;
                if (stack_.empty() && idle_ == workers_) {
                    done_ = true;
                    cv_.notify_all();
                }
                cv_.wait(lock, [this] { return !stack_.empty() || done_; });
                if (done_)
                    break;
                --idle_;
                fd = stack_.back();
                stack_.pop_back();
            }
            ++folders;
            for (;;) {
                const long n = ::syscall(SYS_getdents64, fd, buffer.get(), 64 * 1024);
                if (n <= 0)
                    break;
                for (long off = 0; off < n;) {
                    const auto *e = reinterpret_cast<const linux_dirent64 *>(buffer.get() + off);
                    off += e->d_reclen;
                    const char *name = e->d_name;
                    if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])))
                        continue;
                    unsigned char type = e->d_type;
                    if (type == DT_REG || type == DT_UNKNOWN) {
                        struct statx st {};
                        if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                                  STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME,
                                  &st) != 0)
                            continue;
                        if (S_ISREG(st.stx_mode)) {
                            ++files;
                            continue;
                        }
                        if (!S_ISDIR(st.stx_mode))
                            continue;
                        type = DT_DIR;
                    }
                    if (type == DT_DIR) {
                        const int child = ::openat(fd, name, kOpenFlags);
                        if (child >= 0)
                            local.push_back(child);
                    }
                }
            }
            ::close(fd);
            if (local.size() > 1 && idle_.load(std::memory_order_relaxed) > 0) {
                std::lock_guard lock(mutex_);
                // The oldest entries are the shallowest folders: the largest pieces of work.
                const auto half = local.size() / 2;
                stack_.insert(stack_.end(), local.begin(), local.begin() + long(half));
                local.erase(local.begin(), local.begin() + long(half));
                cv_.notify_all();
            }
        }
        files_ += files;
        folders_ += folders;
    }

    const unsigned workers_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<int> stack_;
    std::atomic<unsigned> idle_{0};
    bool done_ = false;
    std::atomic<long> files_{0};
    std::atomic<long> folders_{0};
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
    unsigned workers = 0;
    std::vector<const char *> roots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            workers = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else
            roots.push_back(argv[i]);
    }
    if (roots.empty()) {
        std::fprintf(stderr, "usage: moravik-bare-walk [--workers N] ROOT...\n");
        return 2;
    }
    // Descriptors of listed but unopened folders wait in the stacks: allow as many as may be.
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
    BareWalk walk(workers ? workers : cores());
    walk.run(fds);
    std::printf("{\"files\":%ld,\"folders\":%ld}\n", walk.files(), walk.folders());
    return 0;
}

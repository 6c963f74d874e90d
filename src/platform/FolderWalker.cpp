#include "platform/FolderWalker.h"

#include "platform/VirtualFileSystems.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/openat2.h>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace moravik::fs {

namespace {

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;
constexpr int kStatxFlags = AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC;
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t kDentsBuffer = 64 * 1024;
constexpr std::size_t kBatch = 64; // folders handed to the shared stack at a time
constexpr int kReservedFds = 24;   // left for the rest of the process
constexpr int kFdsPerWorker = 3;   // the folder being read, a re-opened parent, a child

struct linux_dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// A folder that has been opened. It lives while any folder below it is still to be opened, so
// that its path can be rebuilt if its descriptor had to be given back.
struct Node {
    Node *parent = nullptr;
    std::string name; // relative to the parent
    FolderId id = kRootFolder;
    std::mutex fdMutex;
    int fd = -1;
    bool fdCounted = false;           // fd is one of the kept descriptors of the budget
    std::atomic<int> pendingOpens{1}; // its own listing + child folders not yet opened
    std::atomic<int> refs{1};         // pendingOpens > 0 + live child nodes
};

struct WorkItem {
    Node *parent = nullptr;
    FolderId id = kRootFolder;
    std::string name;
};

int openFileLimit() {
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    return static_cast<int>(std::min<rlim_t>(rl.rlim_cur, 1 << 20));
}

class Walk {
public:
    Walk(const WalkOptions &options, int anchorFd, unsigned workers)
        : options_(options), anchorFd_(anchorFd) {
        const int limit = openFileLimit();
        keepBudget_ = std::max(0, limit - kReservedFds - kFdsPerWorker * int(workers));
    }

    void run(int rootFd, std::span<WalkReceiver *const> receivers, unsigned workers) {
        auto *root = new Node;
        root->fd = rootFd;
        {
            std::lock_guard lock(mutex_);
            outstanding_ = 1;
            receivers_ = receivers.first(workers);
        }
        // The calling thread lists the root and is a worker itself; further workers start only
        // when folders wait for one, so a small tree costs no thread at all.
        std::vector<WorkItem> batch;
        list(root, *receivers[0], batch);
        finish(root, batch, *receivers[0]);
        work(*receivers[0]);
        // No folder is pending now, so no worker can start any more.
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (auto &t : threads)
            t.join();
    }

    FolderId folderCount() const { return nextFolder_.load(); }

private:
    // `counted`: a new worker was already counted idle when it was started.
    void work(WalkReceiver &receiver, bool counted = false) {
        std::vector<WorkItem> batch;
        for (;;) {
            WorkItem item;
            {
                std::unique_lock lock(mutex_);
                if (!counted)
                    ++idle_;
                counted = false;
                cv_.wait(lock, [this] { return !stack_.empty() || outstanding_ == 0; });
                --idle_;
                if (stack_.empty())
                    return;
                item = std::move(stack_.back());
                stack_.pop_back();
            }
            process(std::move(item), receiver, batch);
        }
    }

    void process(WorkItem item, WalkReceiver &receiver, std::vector<WorkItem> &batch) {
        bool crossed = true;
        const int fd = openChild(item.parent, item.name, crossed);
        if (fd < 0 || (crossed && isVirtual(fd))) {
            if (fd >= 0)
                ::close(fd);
            releaseOpen(item.parent);
            finish(nullptr, batch, receiver);
            return;
        }
        auto *node = new Node;
        node->parent = item.parent;
        // Taken before the parent's open hold is given back, which may be its last one.
        item.parent->refs.fetch_add(1, std::memory_order_relaxed);
        releaseOpen(item.parent);
        node->name = std::move(item.name);
        node->id = item.id;
        node->fd = fd;
        list(node, receiver, batch);
        finish(node, batch, receiver);
    }

    // Ends one work item: hands out the folders still in `batch` and gives back the node's own
    // hold on its descriptor.
    void finish(Node *node, std::vector<WorkItem> &batch, WalkReceiver &receiver) {
        receiver.batchDone();
        if (node) {
            keepOrClose(node);
            releaseOpen(node);
        }
        std::lock_guard lock(mutex_);
        outstanding_ += static_cast<std::int64_t>(batch.size()) - 1;
        pushLocked(batch);
        if (outstanding_ == 0)
            cv_.notify_all();
    }

    void flush(std::vector<WorkItem> &batch) {
        std::lock_guard lock(mutex_);
        outstanding_ += static_cast<std::int64_t>(batch.size());
        pushLocked(batch);
    }

    void pushLocked(std::vector<WorkItem> &batch) {
        if (batch.empty())
            return;
        const auto n = batch.size();
        // Reversed, so that the first folder found is the next one taken (depth first).
        for (auto it = batch.rbegin(); it != batch.rend(); ++it)
            stack_.push_back(std::move(*it));
        batch.clear();
        if (n == 1)
            cv_.notify_one();
        else
            cv_.notify_all();
        // More folders wait than idle workers can take: add a worker while there is room.
        while (stack_.size() > idle_ && threads_.size() + 1 < receivers_.size()) {
            WalkReceiver *receiver = receivers_[threads_.size() + 1];
            threads_.emplace_back([this, receiver] { work(*receiver, true); });
            ++idle_; // counted as idle until it takes its first folder
        }
    }

    void list(Node *node, WalkReceiver &receiver, std::vector<WorkItem> &batch) {
        thread_local std::unique_ptr<char[]> buffer(new char[kDentsBuffer]);
        const int fd = node->fd;
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer.get(), kDentsBuffer);
            if (n <= 0)
                break; // end, or a folder that cannot be read further: what was read counts
            for (long off = 0; off < n;) {
                const auto *e = reinterpret_cast<const linux_dirent64 *>(buffer.get() + off);
                off += e->d_reclen;
                entry(node, e->d_name, e->d_type, receiver, batch);
            }
            receiver.batchDone();
        }
    }

    void entry(Node *node, const char *name, unsigned char type, WalkReceiver &receiver,
               std::vector<WorkItem> &batch) {
        if (name[0] == '.') {
            if (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))
                return;
            if (options_.skipHidden)
                return;
        }
        const std::string_view nameView(name);
        if (type == DT_DIR) {
            addFolder(node, nameView, receiver, batch);
            return;
        }
        if (type != DT_REG && type != DT_UNKNOWN)
            return; // links, devices, FIFOs, sockets
        struct statx st {};
        if (statx(node->fd, name, kStatxFlags, kStatxMask, &st) != 0) {
            receiver.unreadable(node->id, nameView);
            return;
        }
        const auto attributes = FileAttributes::fromStatx(st);
        if (attributes.isRegularFile)
            receiver.file(node->id, nameView, attributes);
        else if (type == DT_UNKNOWN && attributes.isDirectory)
            addFolder(node, nameView, receiver, batch);
    }

    void addFolder(Node *node, std::string_view name, WalkReceiver &receiver,
                   std::vector<WorkItem> &batch) {
        const FolderId id = nextFolder_.fetch_add(1, std::memory_order_relaxed);
        receiver.folder(id, node->id, name);
        node->pendingOpens.fetch_add(1, std::memory_order_relaxed);
        batch.push_back(WorkItem{node, id, std::string(name)});
        if (batch.size() >= kBatch)
            flush(batch);
    }

    bool isVirtual(int fd) const {
        struct statfs sfs {};
        return ::fstatfs(fd, &sfs) == 0 && isVirtualFileSystem(static_cast<long>(sfs.f_type));
    }

    // After a folder is listed: keep its descriptor for the children still to open if the
    // budget allows, else give it back now; they re-open it by path when they need it.
    void keepOrClose(Node *node) {
        if (node->pendingOpens.load() <= 1)
            return; // no children pending: releaseOpen closes it right away
        std::lock_guard lock(node->fdMutex);
        if (node->fd < 0 || node->fdCounted)
            return;
        if (keptFds_.fetch_add(1) < keepBudget_) {
            node->fdCounted = true;
        } else {
            keptFds_.fetch_sub(1);
            ::close(node->fd);
            node->fd = -1;
        }
    }

    // `crossed` is left true unless the folder is known to be on its parent's mount, where the
    // file system cannot differ.
    int openChild(Node *parent, const std::string &name, bool &crossed) {
        std::lock_guard lock(parent->fdMutex);
        bool temporary = false;
        if (parent->fd < 0) {
            parent->fd = reopen(parent);
            if (parent->fd < 0)
                return -1;
            if (keptFds_.fetch_add(1) < keepBudget_) {
                parent->fdCounted = true;
            } else {
                keptFds_.fetch_sub(1);
                temporary = true;
            }
        }
        const int fd = openOnMount(parent->fd, name.c_str(), crossed);
        if (temporary) {
            ::close(parent->fd);
            parent->fd = -1;
        }
        return fd;
    }

    // Opens a folder whose descriptor was given back, from the walk's anchor, one chunk of
    // components at a time so that no single call meets PATH_MAX.
    int reopen(const Node *node) const {
        std::vector<const std::string *> parts;
        for (const Node *n = node; n->parent; n = n->parent)
            parts.push_back(&n->name);
        int current = ::dup(anchorFd_);
        std::string chunk;
        for (auto it = parts.rbegin(); it != parts.rend() && current >= 0; ++it) {
            chunk.append(**it);
            const bool last = std::next(it) == parts.rend();
            if (!last && chunk.size() + (*std::next(it))->size() + 1 < 3072) {
                chunk.push_back('/');
                continue;
            }
            const int next = openPathNoLinks(current, chunk.c_str());
            ::close(current);
            current = next;
            chunk.clear();
        }
        return current;
    }

    // O_NOFOLLOW guards only the last component of a multi-component path; where the kernel
    // has openat2, no component may be a link (a folder swapped for a link mid-walk).
    static int openPathNoLinks(int dirFd, const char *relative) {
        open_how how{};
        how.flags = kOpenFlags;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, dirFd, relative, &how, sizeof how);
        if (fd >= 0 || errno != ENOSYS)
            return static_cast<int>(fd);
        return openRetrying(dirFd, relative);
    }

    // The open itself tells whether the folder is the root of another mount (EXDEV), so that
    // only mount points pay for an fstatfs.
    static int openOnMount(int dirFd, const char *name, bool &crossed) {
        static std::atomic<bool> noOpenat2{false};
        if (!noOpenat2.load(std::memory_order_relaxed)) {
            open_how how{};
            how.flags = kOpenFlags;
            how.resolve = RESOLVE_NO_XDEV;
            const long fd = ::syscall(SYS_openat2, dirFd, name, &how, sizeof how);
            if (fd >= 0) {
                crossed = false;
                return static_cast<int>(fd);
            }
            if (errno == ENOSYS || errno == EINVAL || errno == EPERM) // old kernel, sandbox
                noOpenat2.store(true, std::memory_order_relaxed);
        }
        crossed = true;
        return openRetrying(dirFd, name);
    }

    static int openRetrying(int dirFd, const char *name) {
        for (int attempt = 0;; ++attempt) {
            const int fd = ::openat(dirFd, name, kOpenFlags);
            if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || attempt == 200)
                return fd;
            // Another part of the process holds descriptors for a moment; wait for them.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void releaseOpen(Node *node) {
        if (node->pendingOpens.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        {
            std::lock_guard lock(node->fdMutex);
            if (node->fd >= 0)
                ::close(node->fd);
            node->fd = -1;
            if (node->fdCounted)
                keptFds_.fetch_sub(1);
            node->fdCounted = false;
        }
        releaseRef(node);
    }

    static void releaseRef(Node *node) {
        while (node && node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Node *parent = node->parent;
            delete node;
            node = parent;
        }
    }

    const WalkOptions &options_;
    const int anchorFd_;
    int keepBudget_ = 0;
    std::atomic<int> keptFds_{0};
    std::atomic<FolderId> nextFolder_{1};

    std::mutex mutex_;
    std::condition_variable cv_;
    // Under mutex_:
    std::vector<WorkItem> stack_;
    std::int64_t outstanding_ = 0; // work items handed out and not finished
    std::size_t idle_ = 0;         // workers waiting for a folder, or started and not yet waiting
    std::span<WalkReceiver *const> receivers_;
    std::vector<std::thread> threads_;
};

class SumReceiver final : public WalkReceiver {
public:
    void file(FolderId, std::string_view, const FileAttributes &a) override {
        const std::int64_t size = onDiskSize(a);
        if (__builtin_add_overflow(sum, size, &sum))
            sum = std::numeric_limits<std::int64_t>::max();
    }
    std::int64_t sum = 0;
};

} // namespace

unsigned defaultWorkerCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned defaultWalkWorkers() {
    return std::max(8u, defaultWorkerCount());
}

WalkSummary walk(const std::string &root, const WalkOptions &options,
                 std::span<WalkReceiver *const> receivers) {
    WalkSummary summary;
    if (receivers.empty())
        return summary;
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC |
                                                (options.followRootLink ? 0 : O_NOFOLLOW));
    if (rootFd < 0)
        return summary;
    summary.started = true;
    summary.folderCount = 1;
    struct statfs sfs {};
    if (::fstatfs(rootFd, &sfs) == 0 && isVirtualFileSystem(static_cast<long>(sfs.f_type))) {
        ::close(rootFd);
        return summary;
    }
    const int anchorFd = ::dup(rootFd);
    // Every worker needs a few descriptors of its own at once; a low limit means fewer workers.
    const int limit = openFileLimit();
    const unsigned affordable =
        static_cast<unsigned>(std::max(1, (limit - kReservedFds) / (2 * kFdsPerWorker)));
    const unsigned workers =
        std::max(1u, std::min<unsigned>(static_cast<unsigned>(receivers.size()), affordable));
    Walk walk(options, anchorFd, workers);
    walk.run(rootFd, receivers, workers);
    if (anchorFd >= 0)
        ::close(anchorFd);
    summary.folderCount = walk.folderCount();
    return summary;
}

std::int64_t totalAllocatedSize(const std::string &root, const WalkOptions &options) {
    std::vector<SumReceiver> sums(defaultWalkWorkers());
    std::vector<WalkReceiver *> receivers;
    for (auto &s : sums)
        receivers.push_back(&s);
    if (!walk(root, options, receivers).started)
        return 0;
    std::int64_t total = 0;
    for (const auto &s : sums)
        if (__builtin_add_overflow(total, s.sum, &total))
            return std::numeric_limits<std::int64_t>::max();
    return total;
}

} // namespace moravik::fs

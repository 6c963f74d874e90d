#include "platform/FolderWalker.h"

#include "common/Saturating.h"
#include "platform/BoundedOpen.h"
#include "platform/FileIdentity.h"
#include "platform/VirtualFileSystems.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/openat2.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace moravik::FileSystem {

namespace {

constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_NLINK | STATX_INO;
constexpr unsigned kDescribeMask = kStatxMask;
constexpr int kStatxFlags = AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC;
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// How long the root of a walk, or of a mount met on the way, may take to open: past it, a
// network or FUSE file system that stopped answering counts as unreadable instead of holding
// the walk for ever.
constexpr std::chrono::milliseconds kMountAnswers{5000};
constexpr std::size_t kDentsBuffer = 64 * 1024;
constexpr std::size_t kBatch = 64;             // folders handed to the shared stack at a time
constexpr unsigned kSampleEvery = 16;          // folders a worker processes for each one it times
constexpr std::size_t kSharedPart = 16 * 1024; // a listing's bytes worth handing to another worker
constexpr std::size_t kStartFiles = 16;        // a part's files worth starting a worker for
constexpr int kReservedFds = 24;               // left for the rest of the process
constexpr int kFdsPerWorker = 3;               // the folder being read, a re-opened parent, a child
// How far below the caller's priority such workers run: a thread of the caller's priority that
// wakes up then runs first on a busy CPU.
constexpr int kLowerPriority = 10;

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
    // The descriptor its children are opened from, one of the budget's kept ones; -1 while it
    // is given back (they re-open the path then). It is closed only once no child is left to
    // open, and every child holds an open until it is done with it, so readers take no lock.
    std::atomic<int> fd{-1};
    std::atomic<int> pendingOpens{1}; // its own listing + child folders not yet opened
    std::atomic<int> refs{1};         // pendingOpens > 0 + live child nodes
    std::size_t root = 0;             // which of the walk's roots it lies under
    int anchorFd = -1;                // a root's own: where paths below it are re-opened from

    ~Node() {
        if (anchorFd >= 0)
            ::close(anchorFd);
    }
};

// A folder to open below `parent`, or with no parent one of the walk's roots: `name` is then
// its path, and `fd` its descriptor when the caller opened it already.
// Or, with `entries`, part of `parent`'s own listing, read by one worker and left to another.
struct WorkItem {
    Node *parent = nullptr;
    FolderId id = kRootFolder;
    std::string name;
    std::size_t root = 0;
    int fd = -1;
    std::unique_ptr<char[]> entries; // getdents64 records
    std::size_t entriesSize = 0;
    bool foldersDone = false; // the part's folders were announced by the worker that listed it

    static WorkItem folder(Node *parent, FolderId id, std::string name, std::size_t root,
                           int fd = -1) {
        WorkItem item;
        item.parent = parent;
        item.id = id;
        item.name = std::move(name);
        item.root = root;
        item.fd = fd;
        return item;
    }
};

int openFileLimit() {
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    return static_cast<int>(std::min<rlim_t>(rl.rlim_cur, 1 << 20));
}

int openRoot(const std::string &root, const WalkOptions &options) {
    return ::open(root.c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC | (options.followRootLink ? 0 : O_NOFOLLOW));
}

// Reads the start of the folder's listing and goes back to its beginning: a file system that
// stopped answering may still open a folder from what it has cached, and then holds its listing.
void readsAtAll(int fd) {
    alignas(8) char start[512];
    if (::syscall(SYS_getdents64, fd, start, sizeof start) >= 0)
        ::lseek(fd, 0, SEEK_SET);
}

// The regular files of one folder listing, handed to the receiver a batch at a time: one call
// for many files instead of one each. Only what the receivers use is taken from statx.
class FileBatch {
public:
    FileBatch(WalkReceiver &receiver, FolderId folder) : receiver_(receiver), folder_(folder) {}

    [[gnu::always_inline]] void add(const char *name, const struct statx &st) {
        std::int64_t size = 0, allocated = 0, onDisk = 0;
        std::uint64_t inode = 0;
        std::uint32_t links = 1;
        // What every local file system reports, in range: no test field by field.
        if ((st.stx_mask & kFileFields) == kFileFields && st.stx_size <= kMaxSize &&
            st.stx_blocks <= kMaxBlocks) [[likely]] {
            size = static_cast<std::int64_t>(st.stx_size);
            allocated = onDisk = static_cast<std::int64_t>(st.stx_blocks * 512);
            inode = st.stx_ino;
            links = st.stx_nlink;
        } else {
            if (st.stx_mask & STATX_SIZE)
                size = saturatingBytes(st.stx_size);
            if (st.stx_mask & STATX_BLOCKS)
                allocated = saturatingBytes(st.stx_blocks, 512);
            onDisk = (st.stx_mask & STATX_BLOCKS) ? allocated : size;
            if (st.stx_mask & STATX_INO)
                inode = st.stx_ino;
            if (st.stx_mask & STATX_NLINK)
                links = st.stx_nlink;
        }
        // The files of one folder are on one device but for the odd mount on a file.
        if (st.stx_dev_major != major_ || st.stx_dev_minor != minor_) {
            major_ = st.stx_dev_major;
            minor_ = st.stx_dev_minor;
            device_ = ::makedev(major_, minor_);
        }
        std::construct_at(slot(count_), WalkedFile{std::string_view(name), size, allocated, onDisk,
                                                   device_, inode, links});
        if (++count_ == kFileBatch)
            flush();
    }

    // The batch goes out (and is emptied even when the receiver throws).
    void flush() {
        if (count_ == 0)
            return;
        const std::size_t n = count_;
        count_ = 0;
        receiver_.files(folder_, std::span<const WalkedFile>(std::launder(slot(0)), n));
    }

private:
    static constexpr std::size_t kFileBatch = 128;
    static constexpr unsigned kFileFields = STATX_SIZE | STATX_BLOCKS | STATX_INO | STATX_NLINK;
    static constexpr std::uint64_t kMaxSize = std::numeric_limits<std::int64_t>::max();
    static constexpr std::uint64_t kMaxBlocks = kMaxSize / 512;
    static_assert(std::is_trivially_copyable_v<WalkedFile> &&
                  std::is_trivially_destructible_v<WalkedFile>);
    WalkedFile *slot(std::size_t i) { return reinterpret_cast<WalkedFile *>(storage_) + i; }

    WalkReceiver &receiver_;
    FolderId folder_;
    std::size_t count_ = 0;
    std::uint32_t major_ = 0, minor_ = 0;
    std::uint64_t device_ = ::makedev(0, 0);
    // Raw room, not an array of files: nothing is written before a file is found.
    alignas(WalkedFile) std::byte storage_[kFileBatch * sizeof(WalkedFile)];
};

// Each worker keeps the folders it finds on a stack of its own and takes the shared lock only
// to give some away (a worker is idle, or one more may start) or when it has run dry; while all
// workers are busy a folder costs no lock at all.
class Walk {
public:
    Walk(const WalkOptions &options, unsigned workers) : options_(options) {
        const int limit = openFileLimit();
        keepBudget_ = std::max(0, limit - kReservedFds - kFdsPerWorker * int(workers));
    }

    // `roots` are walked by one set of workers: many small folders cost no thread each.
    void run(std::vector<WorkItem> roots, std::span<WalkReceiver *const> receivers,
             unsigned workers) {
        started_roots_.assign(roots.size(), 0);
        outstanding_.store(static_cast<std::int64_t>(roots.size()));
        {
            std::lock_guard lock(mutex_);
            receivers_ = receivers.first(workers);
        }
        workers_.store(options_.initialWorkers ? std::min(options_.initialWorkers, workers)
                                               : workers);
        maxWorkers_ = workers;
        // The calling thread is a worker itself; further workers start only when folders wait
        // for one, so a small tree costs no thread at all. Below the normal priority it only
        // waits: its own priority could not be raised again afterwards.
        std::reverse(roots.begin(), roots.end()); // the first root is taken first
        if (options_.belowNormalPriority) {
            // Relative, so that a caller above the normal priority keeps its workers above
            // the rest of the machine.
            errno = 0;
            const int callers = ::getpriority(PRIO_PROCESS, 0);
            if (errno == 0)
                workerNice_ = std::min(19, callers + kLowerPriority);
            std::optional<std::thread> first;
            try {
                first.emplace([&] {
                    lowerPriority();
                    work(*receivers[0], std::move(roots));
                });
            } catch (const std::system_error &) {
                // No thread to spare: the caller walks, at its own priority.
                noMoreThreads_ = true;
            }
            if (first)
                first->join();
            else
                work(*receivers[0], std::move(roots));
        } else {
            work(*receivers[0], std::move(roots));
        }
        // No folder is pending now, so no worker can start any more.
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(threadsMutex_);
            threads.swap(threads_);
        }
        for (auto &t : threads)
            t.join();
    }

    FolderId folderCount() const { return nextFolder_.load(); }
    bool stopped() const { return stopped_.load(); }
    bool outOfMemory() const { return outOfMemory_.load(); }
    bool rootStarted(std::size_t root) const { return started_roots_[root] != 0; }

private:
    // `counted`: a new worker was already counted idle when it was started.
    void work(WalkReceiver &receiver, std::vector<WorkItem> local, bool counted = false) {
        std::vector<WorkItem> batch;
        std::size_t root = std::numeric_limits<std::size_t>::max(); // the receiver's last
        unsigned sampleClock = 0;
        unsigned blocked = 0;
        for (;;) {
            WorkItem item;
            if (!local.empty()) {
                item = std::move(local.back());
                local.pop_back();
            } else {
                std::unique_lock lock(mutex_);
                if (!counted)
                    idle_.fetch_add(1, std::memory_order_relaxed);
                counted = false;
                cv_.wait(lock, [this] { return !stack_.empty() || outstanding_.load() == 0; });
                idle_.fetch_sub(1, std::memory_order_relaxed);
                if (stack_.empty())
                    return;
                item = std::move(stack_.back());
                stack_.pop_back();
            }
            if (outOfMemory_.load(std::memory_order_relaxed) || options_.stop.stop_requested()) {
                if (!outOfMemory_.load(std::memory_order_relaxed))
                    stopped_.store(true, std::memory_order_relaxed);
                abandon(item);
                finish(nullptr, -1, batch, local, receiver);
                continue;
            }
            if (++sampleClock == kSampleEvery && workers_.load() < maxWorkers_) {
                sampleClock = 0;
                processSampled(std::move(item), receiver, batch, local, root, blocked);
            } else {
                process(std::move(item), receiver, batch, local, root);
            }
        }
    }

    // One folder in kSampleEvery is timed by the kernel's count of the thread's voluntary
    // context switches: a folder or file read from the disk sleeps, one from the cache does
    // not (being preempted by other work is not counted). When most samples slept, the walk
    // may have one more worker, so that more reads are in flight.
    void processSampled(WorkItem item, WalkReceiver &receiver, std::vector<WorkItem> &batch,
                        std::vector<WorkItem> &local, std::size_t &root, unsigned &blocked) {
        rusage before{}, after{};
        const bool measured = ::getrusage(RUSAGE_THREAD, &before) == 0;
        process(std::move(item), receiver, batch, local, root);
        if (!measured || ::getrusage(RUSAGE_THREAD, &after) != 0)
            return;
        // The last eight samples, one bit each.
        blocked = ((blocked << 1) | (after.ru_nvcsw > before.ru_nvcsw ? 1u : 0u)) & 0xFFu;
        if (__builtin_popcount(blocked) < 5)
            return;
        blocked = 0;
        unsigned now = workers_.load();
        while (now < maxWorkers_ && !workers_.compare_exchange_weak(now, now + 1)) {
        }
    }

    void process(WorkItem item, WalkReceiver &receiver, std::vector<WorkItem> &batch,
                 std::vector<WorkItem> &local, std::size_t &root) {
        if (root != item.root) {
            root = item.root;
            receiver.enterRoot(root);
        }
        if (!item.parent) {
            processRoot(std::move(item), receiver, batch, local);
            return;
        }
        if (item.entries) {
            Node *node = item.parent;
            // Its descriptor is a kept one, stable while this part holds an open.
            const int fd = node->fd.load(std::memory_order_acquire);
            guarded([&] {
                entries(node, fd, item.entries.get(), item.entriesSize, receiver, batch,
                        item.foldersDone);
            });
            finish(nullptr, -1, batch, local, receiver);
            releaseOpen(node);
            return;
        }
        bool crossed = true;
        const int fd = openChild(item.parent, item.name, crossed);
        // Refused, vanished, an I/O error, or no descriptor even after waiting: counted, never
        // a silently smaller result. A folder swapped for a link (ELOOP) is a link now.
        if (fd < 0 && errno != ELOOP) {
            guarded([&] { receiver.unreadableFolder(item.id, item.parent->id, item.name); });
            if (options_.describeEverything)
                guarded([&] { receiver.folderUnreadable(item.id); });
        }
        const bool excluded = fd >= 0 && crossed && isVirtual(fd);
        if (excluded && options_.describeEverything)
            guarded([&] { receiver.folderExcluded(item.id); });
        if (fd < 0 || excluded) {
            if (fd >= 0)
                ::close(fd);
            releaseOpen(item.parent);
            finish(nullptr, -1, batch, local, receiver);
            return;
        }
        Node *node = newNode(fd);
        if (!node) {
            releaseOpen(item.parent);
            finish(nullptr, -1, batch, local, receiver);
            return;
        }
        node->parent = item.parent;
        // Taken before the parent's open hold is given back, which may be its last one.
        item.parent->refs.fetch_add(1, std::memory_order_relaxed);
        releaseOpen(item.parent);
        node->name = std::move(item.name);
        node->id = item.id;
        node->root = item.root;
        keep(node, fd);
        guarded([&] { list(node, fd, receiver, batch, local); });
        finish(node, fd, batch, local, receiver);
    }

    // Memory that runs out while a folder is read (by the walk or a receiver) ends the walk:
    // what was listed so far is finished, nothing further is entered.
    template <typename F> void guarded(F &&read) {
        try {
            read();
        } catch (const std::bad_alloc &) {
            outOfMemory_ = true;
        }
    }

    // A node for a folder opened as `fd`, or nothing (and `fd` closed) when memory ran out.
    Node *newNode(int fd) {
        try {
            return new Node;
        } catch (const std::bad_alloc &) {
            ::close(fd);
            outOfMemory_ = true;
            return nullptr;
        }
    }

    // A work item that will not be done gives back what it holds.
    void abandon(WorkItem &item) {
        if (item.parent)
            releaseOpen(item.parent); // a folder to open, or part of a listing
        else if (item.fd >= 0)
            ::close(item.fd); // a root the caller opened
    }

    // For this thread only (Linux keeps a nice value per thread; new threads inherit it, so
    // the value is fixed once from the caller's).
    void lowerPriority() const {
        if (workerNice_)
            ::setpriority(PRIO_PROCESS, 0, *workerNice_);
    }

    void processRoot(WorkItem item, WalkReceiver &receiver, std::vector<WorkItem> &batch,
                     std::vector<WorkItem> &local) {
        int fd = item.fd;
        if (fd < 0)
            fd = openRoot(item.name, options_);
        if (fd < 0) {
            finish(nullptr, -1, batch, local, receiver);
            return;
        }
        started_roots_[item.root] = 1;
        if (isVirtual(fd)) {
            ::close(fd);
            finish(nullptr, -1, batch, local, receiver);
            return;
        }
        Node *node = newNode(fd);
        if (!node) {
            finish(nullptr, -1, batch, local, receiver);
            return;
        }
        node->id = item.id;
        node->root = item.root;
        node->anchorFd = ::dup(fd);
        if (node->anchorFd < 0) {
            // Without an anchor nothing below can be re-opened: the root's own descriptor
            // stays for its children, beyond the budget.
            keptFds_.fetch_add(1);
            node->fd.store(fd, std::memory_order_release);
        } else {
            keep(node, fd);
        }
        guarded([&] { list(node, fd, receiver, batch, local); });
        finish(node, fd, batch, local, receiver);
    }

    // Before any child is handed out: the listing's descriptor stays for the children if the
    // budget allows; else they re-open the folder by path.
    void keep(Node *node, int fd) {
        if (keptFds_.fetch_add(1) < keepBudget_)
            node->fd.store(fd, std::memory_order_release);
        else
            keptFds_.fetch_sub(1);
    }

    // Ends one work item: its folders go on the worker's stack, some of them to the shared one
    // when another worker can take them; the node's own hold on its descriptor is given back.
    void finish(Node *node, int fd, std::vector<WorkItem> &batch, std::vector<WorkItem> &local,
                WalkReceiver &receiver) {
        guarded([&] { receiver.batchDone(); });
        if (node) {
            if (node->fd.load(std::memory_order_relaxed) != fd)
                ::close(fd); // not kept: only the listing used it
            releaseOpen(node);
        }
        try {
            local.reserve(local.size() + batch.size());
        } catch (const std::bad_alloc &) {
            // Folders that will not be entered give back their hold on the parent.
            outOfMemory_ = true;
            for (auto &item : batch)
                releaseOpen(item.parent);
            batch.clear();
        }
        const auto found = static_cast<std::int64_t>(batch.size());
        // Reversed, so that the first folder found is the next one taken (depth first).
        for (auto it = batch.rbegin(); it != batch.rend(); ++it)
            local.push_back(std::move(*it));
        batch.clear();
        if (outstanding_.fetch_add(found - 1) + found - 1 == 0) {
            std::lock_guard lock(mutex_); // so that no waiter misses the wake-up
            cv_.notify_all();
            return;
        }
        if (local.size() > 1 && wantsWork())
            share(local);
    }

    // Another worker could take a folder now: one is idle, or one more may start.
    bool wantsWork() const {
        return idle_.load(std::memory_order_relaxed) > 0 ||
               (started_.load(std::memory_order_relaxed) + 1 <
                    workers_.load(std::memory_order_relaxed) &&
                !noMoreThreads_.load(std::memory_order_relaxed));
    }

    // Gives away the older part of the worker's stack, shallowest folder first: the largest
    // pieces of work. `all` while the worker is busy with a long listing.
    void share(std::vector<WorkItem> &local, bool all = false) {
        const auto half = static_cast<std::ptrdiff_t>(all ? local.size() : local.size() / 2);
        std::vector<WalkReceiver *> starting;
        {
            std::lock_guard lock(mutex_);
            if (!reserveLocked(static_cast<std::size_t>(half)))
                return; // kept: the worker walks them itself
            for (auto it = local.begin() + half; it != local.begin();)
                stack_.push_back(std::move(*--it));
            notifyLocked(static_cast<std::size_t>(half), starting);
        }
        local.erase(local.begin(), local.begin() + half);
        start(starting);
    }

    // A folder listing with many subfolders hands some out before it ends.
    void flush(std::vector<WorkItem> &batch) {
        if (!wantsWork())
            return;
        std::vector<WalkReceiver *> starting;
        {
            std::lock_guard lock(mutex_);
            if (!reserveLocked(batch.size()))
                return;
            outstanding_.fetch_add(static_cast<std::int64_t>(batch.size()));
            for (auto it = batch.rbegin(); it != batch.rend(); ++it)
                stack_.push_back(std::move(*it));
            notifyLocked(batch.size(), starting);
        }
        batch.clear();
        start(starting);
    }

    // Room on the shared stack before anything moves there, so that running out of memory loses
    // no folder and no count.
    bool reserveLocked(std::size_t more) {
        try {
            stack_.reserve(stack_.size() + more);
            return true;
        } catch (const std::bad_alloc &) {
            return false;
        }
    }

    // More folders wait than idle workers can take: one more worker for each while there is
    // room. They are counted here and started after the lock is given back.
    void notifyLocked(std::size_t n, std::vector<WalkReceiver *> &starting) {
        if (n == 1)
            cv_.notify_one();
        else
            cv_.notify_all();
        unsigned started = started_.load(std::memory_order_relaxed);
        while (stack_.size() > idle_.load(std::memory_order_relaxed) &&
               started + 1 < workers_.load(std::memory_order_relaxed) &&
               !noMoreThreads_.load(std::memory_order_relaxed)) {
            starting.push_back(receivers_[++started]);
            idle_.fetch_add(1, std::memory_order_relaxed); // idle until it takes its first folder
        }
        started_.store(started, std::memory_order_relaxed);
    }

    // The caller still holds folders of its own, so the walk cannot end before these are
    // registered for the final join.
    void start(const std::vector<WalkReceiver *> &starting) {
        for (std::size_t k = 0; k < starting.size(); ++k) {
            WalkReceiver *receiver = starting[k];
            std::lock_guard lock(threadsMutex_);
            try {
                threads_.reserve(threads_.size() + 1);
                threads_.emplace_back([this, receiver] {
                    if (options_.belowNormalPriority)
                        lowerPriority();
                    work(*receiver, {}, true);
                });
            } catch (const std::exception &) {
                // No thread (std::system_error) or no memory for one: the workers already
                // running walk it all, down to the calling thread alone.
                noMoreThreads_ = true;
                idle_.fetch_sub(starting.size() - k, std::memory_order_relaxed);
                return;
            }
        }
    }

    void list(Node *node, int fd, WalkReceiver &receiver, std::vector<WorkItem> &batch,
              std::vector<WorkItem> &local) {
        thread_local std::unique_ptr<char[]> buffer(new char[kDentsBuffer]);
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer.get(), kDentsBuffer);
            if (n < 0) {
                // Cannot be read further: what was read counts, the rest is said to be missing.
                receiver.unreadableFolder(node->id, node->parent ? node->parent->id : node->id,
                                          node->name);
                if (options_.describeEverything)
                    receiver.folderUnreadable(node->id);
                break;
            }
            if (n == 0)
                break;
            const auto size = static_cast<std::size_t>(n);
            if (node->fd.load() == fd && wantsWork()) {
                // Another worker could take some: this part's files go to it, while this worker
                // announces the part's folders, keeps them and goes on down, so that a deep
                // chain is descended with no wake-up between its levels and a folder of many
                // thousand entries is read by all.
                // A worker is started for that only when the part holds some work: a small
                // tree still costs no thread.
                const std::size_t files =
                    options_.describeEverything ? 0 : filesIn(buffer.get(), size, kStartFiles);
                if (files > 0 &&
                    (idle_.load(std::memory_order_relaxed) > 0 || files >= kStartFiles)) {
                    folders(node, buffer.get(), size, receiver, batch);
                    if (!handOut(node, buffer.get(), size, true))
                        entries(node, fd, buffer.get(), size, receiver, batch, true);
                    receiver.batchDone();
                    continue;
                }
                if (size >= kSharedPart && handOut(node, buffer.get(), size, false))
                    continue;
            }
            entries(node, fd, buffer.get(), size, receiver, batch);
            // A long listing would hold the worker's stack hostage while others wait.
            if (!local.empty() && wantsWork())
                share(local, true);
        }
    }

    void entries(Node *node, int fd, const char *buffer, std::size_t size, WalkReceiver &receiver,
                 std::vector<WorkItem> &batch, bool foldersDone = false) {
        FileBatch files(receiver, node->id);
        for (std::size_t off = 0; off < size;) {
            const auto *e = reinterpret_cast<const linux_dirent64 *>(buffer + off);
            off += e->d_reclen;
            if (foldersDone && e->d_type == DT_DIR)
                continue;
            entry(node, fd, e->d_name, e->d_type, receiver, batch, files);
        }
        files.flush();
        receiver.batchDone();
    }

    bool shown(const char *name) const {
        if (name[0] != '.')
            return true;
        return !options_.skipHidden && name[1] != '\0' && (name[1] != '.' || name[2] != '\0');
    }

    // How many of a part's entries need their attributes read, counted up to `enough`.
    std::size_t filesIn(const char *buffer, std::size_t size, std::size_t enough) const {
        std::size_t files = 0;
        for (std::size_t off = 0; off < size && files < enough;) {
            const auto *e = reinterpret_cast<const linux_dirent64 *>(buffer + off);
            off += e->d_reclen;
            if ((e->d_type == DT_REG || e->d_type == DT_UNKNOWN) && shown(e->d_name))
                ++files;
        }
        return files;
    }

    void folders(Node *node, const char *buffer, std::size_t size, WalkReceiver &receiver,
                 std::vector<WorkItem> &batch) {
        for (std::size_t off = 0; off < size;) {
            const auto *e = reinterpret_cast<const linux_dirent64 *>(buffer + off);
            off += e->d_reclen;
            if (e->d_type == DT_DIR && shown(e->d_name))
                addFolder(node, e->d_name, receiver, batch);
        }
    }

    // False when there is no memory to hand the part out: the caller reads it itself.
    bool handOut(Node *node, const char *buffer, std::size_t size, bool foldersDone) {
        WorkItem part;
        part.parent = node;
        part.id = node->id;
        part.root = node->root;
        part.entries.reset(new (std::nothrow) char[size]);
        if (!part.entries)
            return false;
        std::memcpy(part.entries.get(), buffer, size);
        part.entriesSize = size;
        part.foldersDone = foldersDone;
        std::vector<WalkReceiver *> starting;
        {
            std::lock_guard lock(mutex_);
            if (!reserveLocked(1))
                return false;
            node->pendingOpens.fetch_add(1, std::memory_order_relaxed); // keeps its descriptor
            outstanding_.fetch_add(1);
            stack_.push_back(std::move(part));
            notifyLocked(1, starting);
        }
        start(starting);
        return true;
    }

    void entry(Node *node, int fd, const char *name, unsigned char type, WalkReceiver &receiver,
               std::vector<WorkItem> &batch, FileBatch &files) {
        if (name[0] == '.') {
            if (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))
                return;
            if (options_.skipHidden)
                return;
        }
        if (options_.describeEverything) {
            describe(node, fd, name, receiver, batch, files);
            return;
        }
        if (type == DT_DIR) {
            addFolder(node, name, receiver, batch);
            return;
        }
        if (type != DT_REG && type != DT_UNKNOWN)
            return;      // links, devices, FIFOs, sockets
        struct statx st; // filled by the kernel
        if (statx(fd, name, kStatxFlags, kStatxMask, &st) != 0) {
            receiver.unreadable(node->id, name);
            return;
        }
        if ((st.stx_mask & STATX_TYPE) && S_ISREG(st.stx_mode))
            files.add(name, st);
        else if (type == DT_UNKNOWN && (st.stx_mask & STATX_TYPE) && S_ISDIR(st.stx_mode))
            addFolder(node, name, receiver, batch);
    }

    // Every entry is read, whatever its kind, with its identity and links; in the listing's
    // order, so the files found so far go out before anything else is reported.
    void describe(Node *node, int fd, const char *name, WalkReceiver &receiver,
                  std::vector<WorkItem> &batch, FileBatch &files) {
        struct statx st; // filled by the kernel
        if (statx(fd, name, kStatxFlags, kDescribeMask, &st) != 0) {
            files.flush();
            receiver.unreadable(node->id, name);
            return;
        }
        if ((st.stx_mask & STATX_TYPE) && S_ISREG(st.stx_mode)) {
            files.add(name, st);
            return;
        }
        files.flush();
        const auto attributes = FileAttributes::fromStatx(st);
        if (attributes.isDirectory) {
            const FolderId id = addFolder(node, name, receiver, batch);
            receiver.folderAttributes(id, attributes);
        } else {
            receiver.other(node->id, name, attributes);
        }
    }

    FolderId addFolder(Node *node, std::string_view name, WalkReceiver &receiver,
                       std::vector<WorkItem> &batch) {
        // Everything that may throw comes before the hold on the parent is taken.
        batch.reserve(batch.size() + 1);
        const FolderId id = nextFolder_.fetch_add(1, std::memory_order_relaxed);
        WorkItem item = WorkItem::folder(node, id, std::string(name), node->root);
        receiver.folder(id, node->id, name);
        node->pendingOpens.fetch_add(1, std::memory_order_relaxed);
        batch.push_back(std::move(item));
        if (batch.size() >= kBatch)
            flush(batch);
        return id;
    }

    bool isVirtual(int fd) const {
        struct statfs sfs {};
        return ::fstatfs(fd, &sfs) == 0 && isVirtualFileSystem(static_cast<long>(sfs.f_type));
    }

    // `crossed` is left true unless the folder is known to be on its parent's mount, where the
    // file system cannot differ.
    int openChild(Node *parent, const std::string &name, bool &crossed) {
        const int kept = parent->fd.load(std::memory_order_acquire);
        if (kept >= 0)
            return openOnMount(kept, name.c_str(), crossed, true, options_.sameFileSystem);
        // Given back: re-open the parent for this child, and keep it for its siblings if the
        // budget has room again.
        const int reopened = reopen(parent);
        if (reopened < 0)
            return outOfDescriptors() ? reopenRetrying(parent, &name) : -1;
        // Not waited for: the child can come straight from the anchor with one descriptor less.
        const int fd = openOnMount(reopened, name.c_str(), crossed, false, options_.sameFileSystem);
        if (fd < 0 && outOfDescriptors()) {
            // The parent's copy took the last descriptor: the child straight from the anchor.
            ::close(reopened);
            crossed = true;
            return reopenRetrying(parent, &name);
        }
        int expected = -1;
        if (keptFds_.fetch_add(1) < keepBudget_ &&
            parent->fd.compare_exchange_strong(expected, reopened, std::memory_order_acq_rel))
            return fd;
        keptFds_.fetch_sub(1);
        ::close(reopened);
        return fd;
    }

    static bool outOfDescriptors() { return errno == EMFILE || errno == ENFILE; }

    // Opens a folder whose descriptor was given back (or its child `child`), from the walk's
    // anchor, one chunk of components at a time so that no single call meets PATH_MAX. A path
    // that fits one chunk costs one descriptor: the anchor itself is not copied.
    static int reopen(const Node *node, const std::string *child = nullptr) {
        std::vector<const std::string *> parts;
        if (child)
            parts.push_back(child);
        const Node *root = node;
        for (; root->parent; root = root->parent)
            parts.push_back(&root->name);
        if (root->anchorFd < 0) {
            errno = EMFILE; // the anchor itself could not be had
            return -1;
        }
        if (parts.empty())
            return ::dup(root->anchorFd);
        int current = -1; // the anchor
        std::string chunk;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            chunk.append(**it);
            const bool last = std::next(it) == parts.rend();
            if (!last && chunk.size() + (*std::next(it))->size() + 1 < 3072) {
                chunk.push_back('/');
                continue;
            }
            const int next = openPathNoLinks(current < 0 ? root->anchorFd : current, chunk.c_str());
            const int error = errno;
            if (current >= 0)
                ::close(current);
            errno = error;
            if (next < 0)
                return -1;
            current = next;
            chunk.clear();
        }
        return current;
    }

    // reopen, waiting a little for descriptors that another part of the process holds.
    static int reopenRetrying(const Node *node, const std::string *child) {
        for (int attempt = 0;; ++attempt) {
            const int fd = reopen(node, child);
            if (fd >= 0 || !outOfDescriptors() || attempt == 200)
                return fd;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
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
    // With `stayOnMount`, a mount's root is not opened at all: a mount that stopped answering is
    // never waited for.
    static int openOnMount(int dirFd, const char *name, bool &crossed, bool wait,
                           bool stayOnMount) {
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
            if (errno == EXDEV) {
                crossed = true;
                return stayOnMount ? -1 : openMountRoot(dirFd, name, wait);
            }
            if (errno == ENOSYS || errno == EINVAL || errno == EPERM) // old kernel, sandbox
                noOpenat2.store(true, std::memory_order_relaxed);
        }
        crossed = true;
        return openHere(dirFd, name, wait);
    }

    static int openMountRoot(int dirFd, const char *name, bool wait) {
        const int dirCopy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
        if (dirCopy < 0)
            return openHere(dirFd, name, wait);
        return openWithin(
            [dirCopy, child = std::string(name), wait] {
                const int fd = openHere(dirCopy, child.c_str(), wait);
                const int error = errno;
                ::close(dirCopy);
                if (fd < 0) {
                    errno = error;
                    return fd;
                }
                readsAtAll(fd);
                return fd;
            },
            kMountAnswers);
    }

    // Without `wait`, a lack of descriptors is the caller's to handle.
    static int openHere(int dirFd, const char *name, bool wait) {
        return wait ? openRetrying(dirFd, name) : ::openat(dirFd, name, kOpenFlags);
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
        const int fd = node->fd.exchange(-1, std::memory_order_acq_rel);
        if (fd >= 0) {
            ::close(fd);
            keptFds_.fetch_sub(1);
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
    std::optional<int> workerNice_;   // set before any worker starts
    std::vector<char> started_roots_; // each written by the one worker that opens that root
    int keepBudget_ = 0;
    std::atomic<int> keptFds_{0};
    std::atomic<FolderId> nextFolder_{1};

    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<std::int64_t> outstanding_{0}; // work items found and not finished
    std::atomic<std::size_t> idle_{0};       // workers waiting for a folder, or started and not yet
    std::atomic<unsigned> started_{0};       // workers started besides the calling thread
    std::atomic<unsigned> workers_{1};       // workers the walk may have now
    std::atomic<bool> noMoreThreads_{false}; // a thread could not be started
    std::atomic<bool> stopped_{false};
    std::atomic<bool> outOfMemory_{false};
    unsigned maxWorkers_ = 1; // and at most: one for each receiver
    // Under mutex_:
    std::vector<WorkItem> stack_;
    std::span<WalkReceiver *const> receivers_;
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_; // under threadsMutex_
};

// A file with several names, seen below one root: summed once per root (FileIdentity.h).
struct LinkedFile {
    std::size_t root;
    FileIdentity identity;
    std::int64_t size;
    std::uint32_t linkCount;
};

// One worker's sums, one for each root.
class SumReceiver final : public WalkReceiver {
public:
    explicit SumReceiver(std::size_t roots) : sums(roots, 0) {}
    void enterRoot(std::size_t root) override {
        root_ = root;
        current_ = &sums[root];
    }
    void files(FolderId, std::span<const WalkedFile> files) override {
        std::int64_t sum = *current_;
        for (const WalkedFile &f : files) {
            if (f.hasOtherNames())
                linked.push_back({root_, FileIdentity{f.device, f.inode}, f.onDisk, f.linkCount});
            else
                sum = saturatingAdd(sum, f.onDisk);
        }
        *current_ = sum;
    }
    std::vector<std::int64_t> sums;
    std::vector<LinkedFile> linked;

private:
    std::size_t root_ = 0;
    std::int64_t *current_ = nullptr;
};

// Every worker needs a few descriptors of its own at once; a low limit means fewer workers.
unsigned affordableWorkers(std::size_t wanted) {
    const int limit = openFileLimit();
    const unsigned affordable =
        static_cast<unsigned>(std::max(1, (limit - kReservedFds) / (2 * kFdsPerWorker)));
    return std::max(1u, std::min<unsigned>(static_cast<unsigned>(wanted), affordable));
}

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

unsigned maxWalkWorkers() {
    return std::max(64u, 2 * defaultWorkerCount());
}

WalkSummary walk(const std::string &root, const WalkOptions &options,
                 std::span<WalkReceiver *const> receivers) {
    WalkSummary summary;
    if (receivers.empty())
        return summary;
    // Copies: the open may outlive this call.
    const int rootFd = openWithin(
        [root, options] {
            const int fd = openRoot(root, options);
            if (fd >= 0)
                readsAtAll(fd);
            return fd;
        },
        kMountAnswers, options.stop);
    if (rootFd < 0)
        return summary;
    summary.started = true;
    summary.folderCount = 1;
    if (struct statx st{};
        options.describeEverything &&
        statx(rootFd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kDescribeMask, &st) == 0) {
        try {
            receivers[0]->folderAttributes(kRootFolder, FileAttributes::fromStatx(st));
        } catch (const std::bad_alloc &) {
            ::close(rootFd);
            summary.outOfMemory = true;
            return summary;
        }
    }
    struct statfs sfs {};
    if (::fstatfs(rootFd, &sfs) == 0 && isVirtualFileSystem(static_cast<long>(sfs.f_type))) {
        ::close(rootFd);
        if (options.describeEverything)
            receivers[0]->folderExcluded(kRootFolder);
        return summary;
    }
    const unsigned workers = affordableWorkers(receivers.size());
    Walk walk(options, workers);
    std::vector<WorkItem> roots;
    roots.push_back(WorkItem::folder(nullptr, kRootFolder, root, 0, rootFd));
    walk.run(std::move(roots), receivers, workers);
    summary.folderCount = walk.folderCount();
    summary.stopped = walk.stopped();
    summary.outOfMemory = walk.outOfMemory();
    return summary;
}

std::int64_t totalAllocatedSize(const std::string &root, const WalkOptions &options) {
    return totalAllocatedSizeUnlessStopped(root, options).value_or(0);
}

std::optional<std::int64_t> totalAllocatedSizeUnlessStopped(const std::string &root,
                                                            const WalkOptions &options) {
    const auto totals = totalAllocatedSizesUnlessStopped(std::span(&root, 1), options);
    if (!totals)
        return std::nullopt;
    return totals->front();
}

std::vector<std::int64_t> totalAllocatedSizes(std::span<const std::string> roots,
                                              const WalkOptions &options) {
    return totalAllocatedSizesUnlessStopped(roots, options)
        .value_or(std::vector<std::int64_t>(roots.size(), 0));
}

std::optional<std::vector<std::int64_t>>
totalAllocatedSizesUnlessStopped(std::span<const std::string> roots, const WalkOptions &options) {
    auto sizes = treeSizesUnlessStopped(roots, options);
    if (!sizes)
        return std::nullopt;
    std::vector<std::int64_t> totals;
    totals.reserve(sizes->size());
    for (const TreeSize &s : *sizes)
        totals.push_back(s.allocated);
    return totals;
}

std::optional<std::vector<TreeSize>> treeSizesUnlessStopped(std::span<const std::string> roots,
                                                            const WalkOptions &options) {
    std::vector<TreeSize> totals(roots.size());
    if (roots.empty())
        return totals;
    const unsigned workers = affordableWorkers(maxWalkWorkers());
    std::vector<SumReceiver> sums(workers, SumReceiver(roots.size()));
    std::vector<WalkReceiver *> receivers;
    for (auto &s : sums)
        receivers.push_back(&s);
    std::vector<WorkItem> items;
    for (std::size_t k = 0; k < roots.size(); ++k)
        items.push_back(WorkItem::folder(nullptr, kRootFolder, roots[k], k));
    WalkOptions growing = options;
    if (!growing.initialWorkers)
        growing.initialWorkers = defaultWalkWorkers();
    Walk walk(growing, workers);
    walk.run(std::move(items), receivers, workers);
    if (walk.stopped() || walk.outOfMemory())
        return std::nullopt;
    std::vector<LinkedFile> linked;
    try {
        for (auto &s : sums) {
            linked.insert(linked.end(), s.linked.begin(), s.linked.end());
            s.linked = {};
        }
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    const auto key = [](const LinkedFile &f) { return std::pair(f.root, f.identity); };
    std::sort(linked.begin(), linked.end(),
              [&](const LinkedFile &a, const LinkedFile &b) { return key(a) < key(b); });
    for (std::size_t k = 0; k < roots.size(); ++k) {
        if (!walk.rootStarted(k))
            continue;
        for (const auto &s : sums)
            totals[k].allocated = saturatingAdd(totals[k].allocated, s.sums[k]);
    }
    // Each file once per root; shared when fewer of its names lie below the root than it has.
    for (std::size_t j = 0; j < linked.size();) {
        std::size_t end = j + 1;
        while (end < linked.size() && key(linked[end]) == key(linked[j]))
            ++end;
        const LinkedFile &f = linked[j];
        if (walk.rootStarted(f.root)) {
            TreeSize &t = totals[f.root];
            t.allocated = saturatingAdd(t.allocated, f.size);
            if (end - j < f.linkCount)
                t.shared = saturatingAdd(t.shared, f.size);
        }
        j = end;
    }
    return totals;
}

} // namespace moravik::FileSystem

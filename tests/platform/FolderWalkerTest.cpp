#include "platform/FileAttributes.h"
#include "platform/FolderListing.h"
#include "platform/FolderWalker.h"
#include "common/Saturating.h"

#include "TempTree.h"
#include "Unprivileged.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <sys/resource.h>

namespace moravik {
namespace {

// Records every report of a walk as full relative paths, from all workers.
class Recorder {
public:
    explicit Recorder(unsigned workers) {
        for (unsigned k = 0; k < workers; ++k)
            receivers_.push_back(std::make_unique<Receiver>(*this));
    }
    FileSystem::WalkSummary walk(const std::string &root, FileSystem::WalkOptions options = {}) {
        std::vector<FileSystem::WalkReceiver *> r;
        for (auto &x : receivers_)
            r.push_back(x.get());
        return FileSystem::walk(root, options, r);
    }
    std::string pathOf(FileSystem::FolderId folder, std::string_view name) const {
        std::string p(name);
        while (folder != FileSystem::kRootFolder) {
            const auto &[parent, folderName] = folders.at(folder);
            p = folderName + "/" + p;
            folder = parent;
        }
        return p;
    }
    std::set<std::string> filePaths() const {
        std::set<std::string> out;
        for (const auto &[folder, name] : files)
            out.insert(pathOf(folder, name));
        return out;
    }

    std::map<FileSystem::FolderId, std::pair<FileSystem::FolderId, std::string>> folders;
    std::vector<std::pair<FileSystem::FolderId, std::string>> files;
    std::vector<std::pair<FileSystem::FolderId, std::string>> unreadable;
    // Only with describeEverything:
    std::map<FileSystem::FolderId, FileSystem::FileAttributes> folderAttributes;
    std::vector<std::pair<FileSystem::FolderId, std::string>> others;
    std::set<FileSystem::FolderId> unreadableFolders;
    std::vector<FileSystem::WalkedFile> fileAttributes;

private:
    struct Receiver : FileSystem::WalkReceiver {
        explicit Receiver(Recorder &r) : r(r) {}
        void folder(FileSystem::FolderId id, FileSystem::FolderId parent,
                    std::string_view name) override {
            std::lock_guard lock(r.mutex_);
            EXPECT_TRUE(r.folders.emplace(id, std::pair{parent, std::string(name)}).second);
        }
        void files(FileSystem::FolderId folder,
                   std::span<const FileSystem::WalkedFile> files) override {
            std::lock_guard lock(r.mutex_);
            EXPECT_FALSE(files.empty());
            for (const FileSystem::WalkedFile &f : files) {
                // A folder is announced before anything in it, whichever worker reads what.
                EXPECT_TRUE(folder == FileSystem::kRootFolder || r.folders.count(folder)) << f.name;
                r.files.emplace_back(folder, f.name);
                r.fileAttributes.push_back(f);
                r.fileAttributes.back().name = {}; // the walk's buffer, not to be kept
            }
        }
        void folderAttributes(FileSystem::FolderId id,
                              const FileSystem::FileAttributes &a) override {
            std::lock_guard lock(r.mutex_);
            EXPECT_TRUE(r.folderAttributes.emplace(id, a).second);
        }
        void other(FileSystem::FolderId folder, std::string_view name,
                   const FileSystem::FileAttributes &) override {
            std::lock_guard lock(r.mutex_);
            r.others.emplace_back(folder, name);
        }
        void folderUnreadable(FileSystem::FolderId id) override {
            std::lock_guard lock(r.mutex_);
            r.unreadableFolders.insert(id);
        }
        void unreadable(FileSystem::FolderId folder, std::string_view name) override {
            std::lock_guard lock(r.mutex_);
            r.unreadable.emplace_back(folder, name);
        }
        Recorder &r;
    };
    std::mutex mutex_;
    std::vector<std::unique_ptr<Receiver>> receivers_;
};

TEST(FolderWalker, ReportsRegularFilesOnlyAndNeverFollowsLinks) {
    TestSupport::TempTree outside;
    const auto big = outside.file("big.bin", 1 << 20);
    TestSupport::TempTree t;
    t.file("a.txt", 10);
    t.file("sub/b.txt", 10);
    t.file(".hidden", 10);
    t.file(".hiddendir/c.txt", 10);
    t.symlink("link-to-big", big);
    t.symlink("loop", t.root());
    t.symlink("sub/dirlink", outside.root());
    t.fifo("fifo");
    t.socket("sock");
    t.folder("empty");
    Recorder rec(4);
    const auto summary = rec.walk(t.root());
    EXPECT_TRUE(summary.started);
    EXPECT_EQ(rec.filePaths(), (std::set<std::string>{"a.txt", "sub/b.txt"}));
    EXPECT_TRUE(rec.unreadable.empty());

    FileSystem::WalkOptions showHidden;
    showHidden.skipHidden = false;
    Recorder all(4);
    all.walk(t.root(), showHidden);
    EXPECT_EQ(all.filePaths(),
              (std::set<std::string>{"a.txt", "sub/b.txt", ".hidden", ".hiddendir/c.txt"}));
}

// An export's walk: every folder's own attributes, links and special files, identities and
// link counts, and the folder that could not be opened, named.
TEST(FolderWalker, DescribesEverythingWhenAsked) {
    TestSupport::TempTree t;
    const std::string a = t.file("a.bin", 10);
    t.hardLink("sub/b.bin", a);
    t.symlink("enlace", a);
    t.fifo("tuberia");
    t.file(".oculto", 1);
    t.file("cerrada/x", 1);
    t.setMode("cerrada", 0700);
    const std::string out = TestSupport::runUnprivileged([&] {
        Recorder r(4);
        FileSystem::WalkOptions options;
        options.skipHidden = false;
        options.describeEverything = true;
        r.walk(t.root(), options);
        std::set<std::string> others, unreadable;
        for (const auto &[folder, name] : r.others)
            others.insert(r.pathOf(folder, name));
        for (auto id : r.unreadableFolders)
            unreadable.insert(r.pathOf(r.folders.at(id).first, r.folders.at(id).second));
        std::string text;
        for (const auto &p : r.filePaths())
            text += p + " ";
        text += "| ";
        for (const auto &p : others)
            text += p + " ";
        text += "| ";
        for (const auto &p : unreadable)
            text += p + " ";
        // Every folder described, the root too, with its device.
        text += "| " + std::to_string(r.folderAttributes.size()) + "/" +
                std::to_string(r.folders.size() + 1);
        text += r.folderAttributes.count(FileSystem::kRootFolder) &&
                        r.folderAttributes.at(FileSystem::kRootFolder).device
                    ? " dev"
                    : " no-dev";
        for (const auto &fa : r.fileAttributes)
            if (fa.linkCount == 2u && fa.inode)
                text += " linked";
        return text;
    });
    EXPECT_EQ(out, ".oculto a.bin sub/b.bin | enlace tuberia | cerrada | 3/3 dev linked linked");
}

// Files come many to a call, each call for one folder and never empty; a folder of more files
// than one call holds, read by one worker or shared out among several, still gives each file
// once with its own size and identity.
TEST(FolderWalker, HandsFilesOverInBatchesEachFileOnce) {
    TestSupport::TempTree t;
    std::set<std::string> expected;
    for (int k = 0; k < 700; ++k) {
        const std::string name = TestSupport::numbered("wide/f", k);
        t.file(name, std::size_t(k % 5) * 1000);
        expected.insert(name);
    }
    for (int k = 0; k < 130; ++k) {
        const std::string name = TestSupport::numbered("g", k);
        t.file(name, 1);
        expected.insert(name);
        if (k % 10 == 0)
            t.symlink(TestSupport::numbered("l", k), t.path(name));
    }
    const std::string linked = t.file("wide/sub/one.bin", 4000);
    expected.insert("wide/sub/one.bin");
    t.hardLink("wide/two.bin", linked);
    expected.insert("wide/two.bin");
    for (const unsigned workers : {1u, 4u}) {
        Recorder rec(workers);
        ASSERT_TRUE(rec.walk(t.root()).started);
        EXPECT_EQ(rec.files.size(), expected.size()) << workers;
        EXPECT_EQ(rec.filePaths(), expected) << workers;
        std::int64_t sizes = 0;
        int withOtherNames = 0;
        for (const auto &f : rec.fileAttributes) {
            sizes = saturatingAdd(sizes, f.size);
            withOtherNames += f.hasOtherNames() && f.linkCount == 2 && f.inode != 0;
            EXPECT_EQ(f.onDisk, f.allocated);
        }
        EXPECT_EQ(sizes, (0 + 1000 + 2000 + 3000 + 4000) * 140 + 130 + 2 * 4000) << workers;
        EXPECT_EQ(withOtherNames, 2) << workers;
    }
}

// An export writes a folder's entries in the order of its listing: files held back for a batch
// go out before the link, folder or unreadable entry that follows them.
TEST(FolderWalker, DescribesAFoldersEntriesInItsListingOrder) {
    TestSupport::TempTree t;
    for (int k = 0; k < 300; ++k) {
        const std::string name = TestSupport::numbered("e", k);
        if (k % 7 == 0)
            t.symlink(name, "/nonexistent");
        else if (k % 11 == 0)
            t.folder(name);
        else
            t.file(name, 1);
    }
    struct Order final : FileSystem::WalkReceiver {
        void folder(FileSystem::FolderId, FileSystem::FolderId parent,
                    std::string_view name) override {
            if (parent == FileSystem::kRootFolder)
                seen.emplace_back(name);
        }
        void files(FileSystem::FolderId folder,
                   std::span<const FileSystem::WalkedFile> files) override {
            for (const auto &f : files)
                if (folder == FileSystem::kRootFolder)
                    seen.emplace_back(f.name);
        }
        void other(FileSystem::FolderId folder, std::string_view name,
                   const FileSystem::FileAttributes &) override {
            if (folder == FileSystem::kRootFolder)
                seen.emplace_back(name);
        }
        std::vector<std::string> seen;
    } order;
    FileSystem::WalkOptions options;
    options.describeEverything = true;
    ASSERT_TRUE(FileSystem::walk(t.root(), options, std::vector<FileSystem::WalkReceiver *>{&order})
                    .started);
    std::vector<std::string> listed;
    DIR *dir = ::opendir(t.root().c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent *e = ::readdir(dir))
        if (e->d_name[0] != '.')
            listed.emplace_back(e->d_name);
    ::closedir(dir);
    EXPECT_EQ(listed.size(), 300u);
    EXPECT_EQ(order.seen, listed);
}

TEST(FolderWalker, DoesNotStartOnWhatIsNotAFolder) {
    TestSupport::TempTree t;
    const auto file = t.file("plain", 5);
    for (const auto &root : {t.path("missing"), file}) {
        Recorder rec(2);
        EXPECT_FALSE(rec.walk(root).started) << root;
        EXPECT_TRUE(rec.files.empty());
    }
}

TEST(FolderWalker, FollowsALinkAtTheRootOnly) {
    TestSupport::TempTree target;
    target.file("in-target.txt", 5);
    target.symlink("inner-link", target.root());
    TestSupport::TempTree t;
    const auto link = t.symlink("music", target.root());
    Recorder rec(2);
    EXPECT_TRUE(rec.walk(link).started);
    EXPECT_EQ(rec.filePaths(), (std::set<std::string>{"in-target.txt"}));

    FileSystem::WalkOptions noLink;
    noLink.followRootLink = false;
    Recorder refused(2);
    EXPECT_FALSE(refused.walk(link, noLink).started);
    EXPECT_TRUE(refused.files.empty());
}

// Every report comes from a worker below the caller's priority, and the caller's own priority
// is the same afterwards (it could not be raised again).
TEST(FolderWalker, BelowNormalPriorityRunsEveryWorkerBelowTheCallerAndLeavesTheCallerAsItWas) {
    TestSupport::TempTree t;
    for (int k = 0; k < 40; ++k)
        t.file(TestSupport::numbered("d", k % 8) + TestSupport::numbered("/e", k % 3) + "/f" +
               std::to_string(k));
    struct Nices : FileSystem::WalkReceiver {
        void files(FileSystem::FolderId, std::span<const FileSystem::WalkedFile>) override {
            seen.insert(::getpriority(PRIO_PROCESS, 0));
        }
        std::set<int> seen;
    };
    std::vector<Nices> nices(4);
    std::vector<FileSystem::WalkReceiver *> receivers;
    for (auto &n : nices)
        receivers.push_back(&n);
    const int before = ::getpriority(PRIO_PROCESS, 0);
    FileSystem::WalkOptions options;
    options.belowNormalPriority = true;
    ASSERT_TRUE(FileSystem::walk(t.root(), options, receivers).started);
    std::set<int> seen;
    std::size_t reports = 0;
    for (const auto &n : nices) {
        seen.insert(n.seen.begin(), n.seen.end());
        reports += n.seen.size();
    }
    ASSERT_GT(reports, 0u);
    EXPECT_EQ(seen, std::set<int>{std::min(19, before + 10)});
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), before);
}

TEST(FolderWalker, NeverEntersTheKernelsVirtualFileSystems) {
    Recorder rec(4);
    const auto summary = rec.walk("/proc");
    EXPECT_TRUE(summary.started);
    EXPECT_TRUE(rec.files.empty());
    EXPECT_TRUE(rec.folders.empty());
}

// A chain far deeper than PATH_MAX allows as one path, with a file and a side folder at every
// level, so that descriptors of unfinished folders pile up unless the walker bounds them.
void buildDeepTree(const std::string &root, int depth) {
    std::string rel;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
        const int file = ::openat(fd, "f.txt", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, "x", 1), 1);
        ::close(file);
        ASSERT_EQ(::mkdirat(fd, "deeper-level-name", 0755), 0);
        const int next = ::openat(fd, "deeper-level-name", O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0);
        ::close(fd);
        fd = next;
    }
    ::close(fd);
}

class LowerOpenFileLimit {
public:
    explicit LowerOpenFileLimit(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~LowerOpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

TEST(FolderWalker, CompletesTreesDeeperThanPathMaxWithinAnOpenFileLimitOf64) {
    TestSupport::TempTree t;
    constexpr int kDepth = 10000;
    buildDeepTree(t.root(), kDepth);
    for (const rlim_t limit : {rlim_t(0), rlim_t(64)}) {
        std::optional<LowerOpenFileLimit> lowered;
        if (limit)
            lowered.emplace(limit);
        Recorder rec(8);
        ASSERT_TRUE(rec.walk(t.root()).started);
        EXPECT_EQ(rec.files.size(), std::size_t(kDepth)) << "limit " << limit;
        EXPECT_EQ(rec.folders.size(), std::size_t(2 * kDepth)) << "limit " << limit;
        EXPECT_TRUE(rec.unreadable.empty());
    }
    // The walker gave back every descriptor it opened.
    const int probe = ::open("/dev/null", O_RDONLY);
    EXPECT_LT(probe, 64);
    ::close(probe);
}

// Listings are split between workers (a chain whose levels hold files, a wide folder with
// subfolders among its files): every file comes once, in its folder, with or without hidden ones.
TEST(FolderWalker, SplitListingsReportEveryFileOnceInItsFolder) {
    TestSupport::TempTree t;
    std::set<std::string> visible, hidden;
    std::string level = "chain";
    for (int d = 0; d < 200; ++d) {
        for (int k = 0; k < 20; ++k)
            visible.insert(
                t.file(level + "/" + TestSupport::numbered("f", k)).substr(t.root().size() + 1));
        hidden.insert(t.file(level + "/.h").substr(t.root().size() + 1));
        level += "/" + TestSupport::numbered("d", d);
    }
    for (int k = 0; k < 6000; ++k)
        visible.insert(t.file("wide/" + TestSupport::numbered("w", k)).substr(t.root().size() + 1));
    for (int k = 0; k < 60; ++k) {
        visible.insert(
            t.file("wide/" + TestSupport::numbered("sub", k) + "/x").substr(t.root().size() + 1));
        hidden.insert(t.file("wide/.hid" + std::to_string(k) + "/y").substr(t.root().size() + 1));
    }
    for (const bool skipHidden : {true, false}) {
        std::set<std::string> expected = visible;
        if (!skipHidden)
            expected.insert(hidden.begin(), hidden.end());
        for (const unsigned workers : {1u, 8u}) {
            Recorder rec(workers);
            FileSystem::WalkOptions options;
            options.skipHidden = skipHidden;
            ASSERT_TRUE(rec.walk(t.root(), options).started);
            EXPECT_EQ(rec.files.size(), expected.size()) << workers << " workers";
            EXPECT_EQ(rec.filePaths(), expected) << workers << " workers";
        }
    }
}

TEST(FolderWalker, PassesOverFoldersItMayNotReadAndCountsEntriesItMayNotStat) {
    TestSupport::TempTree t;
    t.file("open/visible.txt", 10);
    t.file("locked/secret.txt", 10);
    t.file("listonly/a.txt", 10);
    t.file("listonly/b.txt", 10);
    t.setMode("locked", 0700);
    t.setMode("listonly", 0744); // others may list names but not reach the entries
    const std::string out = TestSupport::runUnprivileged([&] {
        Recorder rec(4);
        rec.walk(t.root());
        std::string s;
        for (const auto &p : rec.filePaths())
            s += "file " + p + "\n";
        for (const auto &[folder, name] : rec.unreadable)
            s += "unreadable " + rec.pathOf(folder, name) + "\n";
        return s;
    });
    const bool root = TestSupport::isRoot();
    if (!root)
        GTEST_SKIP() << "needs root to create a fixture owned by another user";
    EXPECT_NE(out.find("file open/visible.txt\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("secret"), std::string::npos) << out;
    EXPECT_NE(out.find("unreadable listonly/a.txt\n"), std::string::npos) << out;
    EXPECT_NE(out.find("unreadable listonly/b.txt\n"), std::string::npos) << out;
}

// A receiver that asks the walk to stop once it has seen `after` files.
class StoppingReceiver final : public FileSystem::WalkReceiver {
public:
    StoppingReceiver(std::stop_source &stop, int after) : stop_(stop), after_(after) {}
    void files(FileSystem::FolderId, std::span<const FileSystem::WalkedFile> found) override {
        for (std::size_t k = 0; k < found.size(); ++k)
            if (++seen == after_)
                stop_.request_stop();
    }
    int seen = 0;

private:
    std::stop_source &stop_;
    int after_;
};

TEST(FolderWalker, AStopRequestedMidWalkEntersNoFurtherFolderAndSaysSo) {
    TestSupport::TempTree t;
    for (int k = 0; k < 40; ++k)
        t.file(TestSupport::numbered("f", k) + "/x.bin", 1);
    std::stop_source stop;
    StoppingReceiver one(stop, 3);
    FileSystem::WalkOptions options;
    options.stop = stop.get_token();
    std::vector<FileSystem::WalkReceiver *> receivers{&one};
    const FileSystem::WalkSummary summary = FileSystem::walk(t.root(), options, receivers);
    EXPECT_TRUE(summary.started);
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(one.seen, 3); // each folder holds one file: the walk entered no fourth folder
    EXPECT_EQ(FileSystem::totalAllocatedSizeUnlessStopped(t.root(), options), std::nullopt);

    StoppingReceiver all(stop, -1);
    const FileSystem::WalkSummary whole =
        FileSystem::walk(t.root(), {}, std::vector<FileSystem::WalkReceiver *>{&all});
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(all.seen, 40);
}

TEST(TotalAllocatedSize, SumsBlocksOfRegularFilesOnly) {
    TestSupport::TempTree outside;
    const auto big = outside.file("big.bin", 1 << 20);
    TestSupport::TempTree t;
    const auto a = t.file("a.bin", 5000);
    const auto b = t.file("deep/er/b.bin", 1);
    const auto sparse = t.sparseFile("sparse.img", std::int64_t(1) << 30);
    t.file(".hidden.bin", 100000);
    t.symlink("big-link", big);
    EXPECT_EQ(FileSystem::totalAllocatedSize(t.root()), TestSupport::allocatedBytes(a) +
                                                            TestSupport::allocatedBytes(b) +
                                                            TestSupport::allocatedBytes(sparse));
    EXPECT_LT(TestSupport::allocatedBytes(sparse), std::int64_t(1) << 20);
    EXPECT_EQ(FileSystem::totalAllocatedSize(t.path("missing")), 0);
}

// Hundreds of small roots in one walk, some nested in others, one missing and one a link:
// each root gets exactly its own sum, also when descriptors are scarce.
TEST(TotalAllocatedSize, SeveralRootsInOneWalkEachGetTheirOwnSum) {
    TestSupport::TempTree t;
    std::vector<std::string> roots;
    std::vector<std::int64_t> expected;
    for (int k = 0; k < 300; ++k) {
        const std::string dir = TestSupport::numbered("cache-", k);
        std::int64_t sum = 0;
        for (int f = 0; f <= k % 5; ++f)
            sum += TestSupport::allocatedBytes(
                t.file(dir + TestSupport::numbered("/sub-", f % 2) + TestSupport::numbered("/f", f),
                       std::size_t(1000 * (k + 1))));
        roots.push_back(t.path(dir));
        expected.push_back(sum);
    }
    roots.push_back(t.path("cache-7/sub-0")); // inside another root: counted for both
    expected.push_back(TestSupport::allocatedBytes(t.path("cache-7/sub-0/f0")) +
                       TestSupport::allocatedBytes(t.path("cache-7/sub-0/f2")));
    roots.push_back(t.path("missing"));
    expected.push_back(0);
    roots.push_back(t.symlink("link-to-cache-3", t.path("cache-3")));
    expected.push_back(0);
    FileSystem::WalkOptions options;
    options.followRootLink = false;
    for (const rlim_t limit : {rlim_t(0), rlim_t(64)}) {
        std::optional<LowerOpenFileLimit> lowered;
        if (limit)
            lowered.emplace(limit);
        EXPECT_EQ(FileSystem::totalAllocatedSizes(roots, options), expected) << "limit " << limit;
    }
    const int probe = ::open("/dev/null", O_RDONLY);
    EXPECT_LT(probe, 64);
    ::close(probe);
}

TEST(FolderListing, ListsDirectChildrenWithTheirAttributes) {
    TestSupport::TempTree t;
    t.file("one.txt", 3);
    t.file("dir/inner.txt", 3);
    t.file(".dot", 3);
    t.symlink("link", "/nonexistent");
    t.file("caf\xff", 1);
    auto listed = FileSystem::listChildren(t.root(), true);
    ASSERT_TRUE(listed);
    std::map<std::string, FileSystem::FileAttributes> byName;
    for (auto &c : *listed) {
        ASSERT_TRUE(c.attributes);
        byName[c.path.substr(t.root().size() + 1)] = *c.attributes;
    }
    ASSERT_EQ(byName.size(), 4u);
    EXPECT_TRUE(byName["one.txt"].isRegularFile);
    EXPECT_TRUE(byName["dir"].isDirectory);
    EXPECT_TRUE(byName["link"].isSymbolicLink);
    EXPECT_TRUE(byName["caf\xff"].isRegularFile);
    EXPECT_EQ(FileSystem::listChildren(t.root(), false)->size(), 5u);
    EXPECT_FALSE(FileSystem::listChildren(t.path("missing"), true));
}

TEST(FileAttributes, DescribeALinkItselfAndReportMissingEntries) {
    TestSupport::TempTree t;
    const auto f = t.file("f", 4096 * 3);
    const auto l = t.symlink("l", f);
    const auto fa = FileSystem::readAttributes(f);
    ASSERT_TRUE(fa);
    EXPECT_TRUE(fa->isRegularFile);
    EXPECT_EQ(fa->fileSize, 4096 * 3);
    EXPECT_EQ(fa->allocatedSize, TestSupport::allocatedBytes(f));
    EXPECT_TRUE(fa->modificationDate);
    const auto la = FileSystem::readAttributes(l);
    ASSERT_TRUE(la);
    EXPECT_TRUE(la->isSymbolicLink);
    EXPECT_FALSE(la->isRegularFile);
    EXPECT_FALSE(FileSystem::readAttributes(t.path("none")));
    EXPECT_TRUE(FileSystem::pathExists(l));
    EXPECT_FALSE(FileSystem::pathExists(t.symlink("dangling", t.path("none"))));
}

struct ReportedSize {
    std::uint64_t blocks;
    std::uint64_t length;
    std::int64_t allocated;
    std::int64_t size;
};

class HugeSizes : public ::testing::TestWithParam<ReportedSize> {};

// What a file system reports in unsigned 64 bits becomes bytes that stop at the largest
// signed value instead of wrapping negative.
TEST_P(HugeSizes, SaturateAtTheLargestValue) {
    struct statx st {};
    st.stx_mask = STATX_TYPE | STATX_SIZE | STATX_BLOCKS;
    st.stx_mode = S_IFREG | 0644;
    st.stx_blocks = GetParam().blocks;
    st.stx_size = GetParam().length;
    const auto a = FileSystem::FileAttributes::fromStatx(st);
    EXPECT_EQ(a.allocatedSize, GetParam().allocated);
    EXPECT_EQ(a.fileSize, GetParam().size);
    EXPECT_EQ(FileSystem::onDiskSize(a), GetParam().allocated);
}

constexpr std::int64_t kMax = INT64_MAX;

INSTANTIATE_TEST_SUITE_P(Blocks, HugeSizes,
                         ::testing::Values(ReportedSize{(1ull << 54) - 1, 1ull << 62, kMax - 511,
                                                        1ll << 62},
                                           ReportedSize{1ull << 54, 1ull << 63, kMax, kMax},
                                           ReportedSize{(1ull << 54) + 7, UINT64_MAX, kMax, kMax},
                                           ReportedSize{UINT64_MAX, 0, kMax, 0}));

TEST(SaturatingAdd, SumsOfSizesStopAtTheLargestValue) {
    EXPECT_EQ(saturatingAdd(kMax - 10, 10), kMax);
    EXPECT_EQ(saturatingAdd(kMax - 10, 11), kMax);
    EXPECT_EQ(saturatingAdd(kMax, kMax), kMax);
    EXPECT_EQ(saturatingAdd(kMax, -1), kMax - 1);
    EXPECT_EQ(saturatingAdd(40, 2), 42);
    EXPECT_EQ(saturatingBytes(1ull << 54, 512), kMax);
    EXPECT_EQ(saturatingBytes(UINT64_MAX, UINT64_MAX), kMax);
    EXPECT_EQ(saturatingBytes(3, 4096), 12288);
}

} // namespace
} // namespace moravik

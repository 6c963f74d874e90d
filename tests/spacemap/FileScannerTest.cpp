/*
 * Runs the scanner on real directory trees built in temporary folders and compares what it finds
 * with what was put there. The scan() helper starts each walk and gathers the result, the progress
 * reports and whether two reports ever overlapped; byPath() then makes the result comparable
 * whatever its order. Some tests need root for devices, mounts or permissions and are skipped
 * without it. Others lower the open-file limit, which belongs to the whole process, and so restore
 * it right after the scan, before checking anything.
 */
#include "spacemap/FileClassifier.h"
#include "spacemap/FileScanner.h"

#include "TempTree.h"
#include "Unprivileged.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <map>
#include <mutex>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>

namespace moravik {
namespace {

struct Scan {
    ScanResult result;
    std::vector<std::int64_t> progress;
    bool overlapped = false;

    // Keyed by path, so comparisons do not depend on the order of the scan. A path listed twice
    // would show as one entry here, so tests that care about repeats check files.size() as well.
    std::map<std::string, std::pair<std::int64_t, FileCategory>> byPath() const {
        std::map<std::string, std::pair<std::int64_t, FileCategory>> out;
        for (std::size_t i = 0; i < result.files.size(); ++i)
            out[result.files.pathAt(i)] = {result.files.sizeAt(i), result.files.categoryAt(i)};
        return out;
    }
};

// The callback holds references to locals of this function, so it must not be called once
// FileScanner::scan has returned.
Scan scan(const std::string &root, unsigned workers = 8) {
    Scan s;
    std::mutex m;
    std::atomic<int> inside{0};
    s.result = FileScanner::scan(
        root,
        [&](std::int64_t n) {
            // fetch_add gives the count from before this call: 0 means nobody else is inside, and
            // anything higher means that two reports are running at once.
            if (inside.fetch_add(1) != 0)
                s.overlapped = true;
            {
                // Keeps the vector intact even when reports do overlap, so that such a scan ends
                // as a failed expectation rather than as corrupted memory.
                std::lock_guard lock(m);
                s.progress.push_back(n);
            }
            inside.fetch_sub(1);
        },
        workers);
    return s;
}

TEST(FileScanner, EmptyFolderGivesNothingAndNoProgress) {
    TestSupport::TempTree t;
    const Scan s = scan(t.root());
    EXPECT_TRUE(s.result.files.empty());
    EXPECT_EQ(s.result.skipped, 0);
    EXPECT_TRUE(s.progress.empty());
}

TEST(FileScanner, RootThatCannotBeWalkedGivesOneSkipped) {
    TestSupport::TempTree t;
    const auto file = t.file("plain.txt", 10);
    // A root that does not exist and one that is a plain file are treated alike: no files, and the
    // root itself counted as skipped.
    for (const auto &root : {t.path("missing"), file}) {
        const Scan s = scan(root);
        EXPECT_TRUE(s.result.files.empty()) << root;
        EXPECT_EQ(s.result.skipped, 1) << root;
    }
}

struct ProgressCase {
    int files;
    int folders;
    std::vector<std::int64_t> expected;
};

void PrintTo(const ProgressCase &c, std::ostream *os) {
    *os << c.files << " files in " << c.folders << " folders";
}

class Progress : public ::testing::TestWithParam<ProgressCase> {};

// Files are dealt out to the folders in turn. With 1100 files in 7 folders none holds more than
// 158, so the reports at 250 and beyond can only come from a count shared by all folders.
// Comparing the whole vector checks order, gaps and repeats together.
TEST_P(Progress, ReportsEveryMultipleOf250OnceInOrderNeverTwoAtOnce) {
    const auto &c = GetParam();
    TestSupport::TempTree t;
    for (int i = 0; i < c.files; ++i)
        t.file(TestSupport::numbered("d", i % c.folders) + TestSupport::numbered("/f", i), 1);
    const Scan s = scan(t.root(), 8);
    EXPECT_EQ(s.result.files.size(), std::size_t(c.files));
    EXPECT_EQ(s.progress, c.expected);
    EXPECT_FALSE(s.overlapped);
}

// The upper end is included: 20000 gives 80 values, the last being 20000 itself.
std::vector<std::int64_t> multiplesUpTo(std::int64_t n) {
    std::vector<std::int64_t> v;
    for (std::int64_t k = 250; k <= n; k += 250)
        v.push_back(k);
    return v;
}

// 249 stays one short of the first report, 600 shows that the remaining 100 files bring no closing
// report, and 1000 ends exactly on a multiple.
INSTANTIATE_TEST_SUITE_P(Table, Progress,
                         ::testing::Values(ProgressCase{249, 1, {}},
                                           ProgressCase{600, 1, {250, 500}},
                                           ProgressCase{1100, 7, {250, 500, 750, 1000}},
                                           ProgressCase{1000, 3, {250, 500, 750, 1000}},
                                           ProgressCase{20000, 200, multiplesUpTo(20000)}));

TEST(FileScanner, FindsEveryRegularFileBySizeOnDiskAndNothingElse) {
    // Lives outside the scanned tree and is reachable only through a symbolic link, so finding
    // huge.mkv would mean that links are followed.
    TestSupport::TempTree outside;
    const auto big = outside.file("huge.mkv", 4 << 20);
    TestSupport::TempTree t;
    const auto small = t.file("tiny.txt", 3);
    const auto photo = t.file("Fotos/Scan.JPEG", 70000);
    // The cast comes before the shift because 8 << 30 does not fit in an int. The file is 8 GiB
    // long but has almost nothing allocated.
    const auto sparse = t.sparseFile("disk.img", std::int64_t(8) << 30);
    const auto original = t.file("a/original.mov", 20000);
    // Both names of a hard-linked file are expected, each with the full size.
    const auto hard = t.hardLink("b/hardlink.mov", original);
    // Names starting with a dot are left out, and so is everything beneath a folder with such a
    // name, even when the file's own name is ordinary.
    t.file(".hidden.txt", 100);
    t.file(".config/inside.txt", 100);
    t.file("visible/.also-hidden/x.zip", 100);
    t.symlink("link-to-huge.mkv", big);
    // A walk that followed this link, or a/up below, would come back to folders it had already
    // visited.
    t.symlink("loop", t.root());
    t.symlink("a/up", "..");
    t.fifo("pipe");
    t.socket("sock");
    t.folder("empty/nested");

    const Scan s = scan(t.root());
    EXPECT_EQ(s.result.skipped, 0);
    const auto found = s.byPath();
    // Sizes come from the blocks allocated on disk, not from the lengths passed when the files
    // were made.
    const std::map<std::string, std::pair<std::int64_t, FileCategory>> expected = {
        {small, {TestSupport::allocatedBytes(small), FileCategory::documents}},
        {photo, {TestSupport::allocatedBytes(photo), FileCategory::images}},
        {sparse, {TestSupport::allocatedBytes(sparse), FileCategory::other}},
        {original, {TestSupport::allocatedBytes(original), FileCategory::videos}},
        {hard, {TestSupport::allocatedBytes(hard), FileCategory::videos}},
    };
    EXPECT_EQ(found, expected);
    // A file of a few bytes weighs a whole block; a sparse file only what it holds.
    EXPECT_GE(found.at(small).first, 512);
    EXPECT_LT(found.at(sparse).first, 1 << 20);
}

TEST(FileScanner, LeavesOutDeviceNodesAndVirtualFileSystemsInsideTheTree) {
    if (!TestSupport::isRoot())
        GTEST_SKIP() << "needs root to make device nodes and mounts";
    TestSupport::TempTree t;
    const auto real = t.file("real.txt", 10);
    ASSERT_EQ(::mknod(t.path("null-device").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const auto proc = t.folder("proc");
    // Even root may be refused a mount, for instance inside a container, so this skips rather than
    // fails.
    if (::mount("proc", proc.c_str(), "proc", 0, nullptr) != 0)
        GTEST_SKIP() << "this machine does not allow mounting /proc again";
    // The scan is followed at once by the unmount, ahead of any ASSERT: a failed one returns from
    // the test and would leave proc mounted inside the temporary tree.
    const Scan s = scan(t.root());
    ::umount2(proc.c_str(), MNT_DETACH);
    ASSERT_EQ(s.result.files.size(), 1u);
    EXPECT_EQ(s.result.files.pathAt(0), real);
    EXPECT_EQ(s.result.skipped, 0);
}

TEST(FileScanner, SortsLargestFirst) {
    TestSupport::TempTree t;
    // 7919 and 300 share no factor, so each size from 0 to 299 blocks of 4096 bytes occurs once,
    // in scattered order: file 1 gets 7919 % 300 = 119 blocks.
    for (int i = 0; i < 300; ++i)
        t.file(TestSupport::numbered("f", i), std::size_t((i * 7919) % 300) * 4096);
    const Scan s = scan(t.root());
    ASSERT_EQ(s.result.files.size(), 300u);
    const auto &r = s.result.files.records();
    EXPECT_TRUE(
        std::is_sorted(r.begin(), r.end(), [](auto &a, auto &b) { return a.size > b.size; }));
    // A list of equal sizes would also count as sorted, so the ends must differ.
    EXPECT_GT(r.front().size, r.back().size);
}

TEST(FileScanner, KeepsNamesByteExact) {
    TestSupport::TempTree t;
    // The names hold an invalid UTF-8 byte, control characters, a right-to-left override, a
    // backslash and a quote. The literal before evil.exe is split because the e would otherwise be
    // read as another hex digit of the escape.
    const std::vector<std::string> names = {"caf\xff.txt",
                                            "line\nbreak.mp4",
                                            "tab\there.png",
                                            "\xe2\x80\xae"
                                            "evil.exe",
                                            "espa\xc3\xb1ol.pdf",
                                            "back\\slash",
                                            "quote\"s"};
    std::map<std::string, std::pair<std::int64_t, FileCategory>> expected;
    for (const auto &n : names) {
        const auto p = t.file("odd/" + n, 10);
        expected[p] = {TestSupport::allocatedBytes(p), FileClassifier::category(n)};
    }
    const Scan s = scan(t.root());
    EXPECT_EQ(s.byPath(), expected);
    for (std::size_t i = 0; i < s.result.files.size(); ++i)
        EXPECT_EQ(s.result.files.parentNameAt(i), "odd");
}

TEST(FileScanner, ParentOfAFileInTheRootIsTheRootsOwnName) {
    TestSupport::TempTree t;
    t.file("scanme/top.txt", 1);
    const Scan s = scan(t.path("scanme"));
    // No folder lies between the file and the root, so the parent's name has to come from the last
    // part of the root's path.
    ASSERT_EQ(s.result.files.size(), 1u);
    EXPECT_EQ(s.result.files.itemAt(0).parent(), "scanme");
    EXPECT_EQ(s.result.files.parentNameAt(0), "scanme");
}

// Built with bare system calls and checked against the names it made rather than a second scan:
// the tree's size is the point, and on a busy machine making it is most of the test's time.
TEST(FileScanner, CompletesAFolderOf100000EntriesWithTheOpenFileLimitAt64) {
    TestSupport::TempTree t;
    const auto wide = t.folder("wide");
    const int dir = ::open(wide.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    std::set<std::string> expected;
    // Every tenth entry is a folder with one file in it, the rest are files: 90,000 at the top and
    // 10,000 one level down, so 100,000 files in all.
    for (int i = 0; i < 100000; ++i) {
        const std::string name = (i % 10 == 0 ? "dir" : "file") + std::to_string(i);
        if (i % 10 == 0) {
            ASSERT_EQ(::mkdirat(dir, name.c_str(), 0755), 0);
            const int sub = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(sub, 0);
            // mknodat makes an empty regular file without opening it, which saves a descriptor and
            // a close for each one.
            ASSERT_EQ(::mknodat(sub, "inner.bin", S_IFREG | 0644, 0), 0);
            ::close(sub);
            expected.insert(wide + "/" + name + "/inner.bin");
        } else {
            ASSERT_EQ(::mknodat(dir, name.c_str(), S_IFREG | 0644, 0), 0);
            expected.insert(wide + "/" + name);
        }
    }
    ::close(dir);

    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit lowered = saved;
    // Only the soft limit is lowered. The hard one stays as it was, so an unprivileged process can
    // raise it again.
    lowered.rlim_cur = 64;
    setrlimit(RLIMIT_NOFILE, &lowered);
    // With 16 workers and over 10,000 folders, the walk cannot keep a descriptor open for each
    // folder it has yet to visit.
    const Scan limited = scan(t.root(), 16);
    setrlimit(RLIMIT_NOFILE, &saved);
    std::set<std::string> found;
    for (std::size_t i = 0; i < limited.result.files.size(); ++i) {
        found.insert(limited.result.files.pathAt(i));
        EXPECT_EQ(limited.result.files.sizeAt(i), 0);
    }
    // The set below would hide a path reported twice, and this count would not.
    EXPECT_EQ(limited.result.files.size(), 100000u);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(limited.result.skipped, 0);
}

// The open-file limit as low as 5 (the three standard streams and two more) or 4: every file of
// a 20,025-file tree is found, or what could not be entered is counted, never a silently partial
// result.
class LowOpenFileLimit : public ::testing::TestWithParam<rlim_t> {};

TEST_P(LowOpenFileLimit, FindsEveryFileOrCountsTheFoldersItCouldNotEnter) {
    TestSupport::TempTree t;
    for (int i = 0; i < 25; ++i)
        t.file(TestSupport::numbered("top", i) + ".txt", 0);
    // 20 folders of 10 folders with 100 files each make 20,000 files, and the 25 at the top bring
    // the total to 20,025.
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 10; ++b) {
            const std::string folder =
                t.folder(TestSupport::numbered("a", a) + TestSupport::numbered("/b", b));
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(dir, 0);
            for (int i = 0; i < 100; ++i)
                ::close(::openat(dir, (TestSupport::numbered("f", i)).c_str(), O_WRONLY | O_CREAT,
                                 0644));
            ::close(dir);
        }
    }
    // Here, with the limit lowered and restored. New descriptors take free numbers below the
    // limit: one the test inherited (from ctest, say) raises it, so that the walk has as many
    // free as beside the standard streams alone.
    rlim_t limit = GetParam();
    // The limit grows while the loop runs, so numbers added by one inherited descriptor are
    // examined too. With a limit of 5 and descriptor 3 in use it becomes 6, which leaves 4 and 5
    // free: two, as if nothing had been inherited.
    for (int fd = 3; fd < static_cast<int>(limit); ++fd)
        limit += ::fcntl(fd, F_GETFD) != -1;
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const Scan limited = scan(t.root(), 8);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    const std::size_t found = limited.result.files.size();
    // Finding fewer files is accepted only if the scan admits to it through skipped.
    if (found < 20025u) {
        EXPECT_GT(limited.result.skipped, 0) << found << " files";
    }
    if (GetParam() >= 5) { // two descriptors are enough once the walk gives back its own
        EXPECT_EQ(found, 20025u);
        EXPECT_EQ(limited.result.skipped, 0);
    }
}

// Beside the standard streams, 4 leaves one free descriptor and 5 leaves two. Only the second has
// to give the complete tree.
INSTANTIATE_TEST_SUITE_P(Limits, LowOpenFileLimit, ::testing::Values(rlim_t{4}, rlim_t{5}));

TEST(FileScanner, PassesOverUnreadableFoldersAndCountsUnreadableEntries) {
    if (!TestSupport::isRoot())
        GTEST_SKIP() << "needs root to build a fixture that another user may not read";
    TestSupport::TempTree t;
    t.file("ok/a.txt", 10);
    t.file("locked/b.txt", 10);
    t.file("names-only/c.txt", 10);
    t.file("names-only/d.txt", 10);
    // Another user cannot list locked at all. In names-only, read permission without execute lets
    // the names be listed but not the files behind them be examined.
    t.setMode("locked", 0700);
    t.setMode("names-only", 0744);
    // The outcome comes back as text, with the skipped count on the first line and then one path
    // per line, and is checked outside the unprivileged run.
    const std::string out = TestSupport::runUnprivileged([&] {
        const Scan s = scan(t.root());
        std::string text = std::to_string(s.result.skipped) + "\n";
        for (std::size_t i = 0; i < s.result.files.size(); ++i)
            text += s.result.files.pathAt(i) + "\n";
        return text;
    });
    // The two skipped entries match c.txt and d.txt, while locked is passed over without adding to
    // the count.
    EXPECT_EQ(out, "2\n" + t.path("ok/a.txt") + "\n");
}

} // namespace
} // namespace moravik

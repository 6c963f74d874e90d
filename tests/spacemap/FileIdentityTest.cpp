// Totals that count each file once, folders that could not be read, and folder totals, against
// counts made here independently with lstat.
#include "platform/FolderWalker.h"
#include "spacemap/FileScanner.h"
#include "spacemap/FolderIndex.h"
#include "spacemap/SpaceMapTexts.h"
#include "storage/StorageOverviewScanner.h"

#include "TempTree.h"
#include "Unprivileged.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <tuple>
#include <set>
#include <sys/stat.h>

namespace moravik {
namespace {

// What a folder is expected to hold, everything below it included: bytes allocated on disk, not
// file lengths, and the number of distinct files.
struct Expected {
    std::int64_t size = 0;
    std::uint32_t files = 0;
};

// Every folder below `root` (itself included, hidden ones left out) with what it holds when
// each (device, inode) counts once, under the first of its names in path byte order.
std::map<std::string, Expected> independentTotals(const std::string &root) {
    // Maps a file's device and inode to the path that carries its size and to its bytes. The
    // device is part of the key because inode numbers are unique only within one file system.
    std::map<std::pair<dev_t, ino_t>, std::pair<std::string, std::int64_t>> carriers;
    std::set<std::string> folders;
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        const std::string folder = pending.back();
        pending.pop_back();
        DIR *d = ::opendir(folder.c_str());
        // A folder that cannot be opened is passed over before it is recorded, so it gets no entry
        // of its own in the result.
        if (!d)
            continue;
        folders.insert(folder);
        while (const dirent *e = ::readdir(d)) {
            // Besides hidden names this drops "." and "..", which would otherwise send the walk
            // round in circles.
            if (e->d_name[0] == '.')
                continue;
            const std::string path = folder + "/" + e->d_name;
            struct stat st {};
            // lstat describes a symbolic link itself and does not follow it. A link is then
            // neither a folder nor a regular file and is ignored, even when it points back to the
            // root.
            if (::lstat(path.c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                pending.push_back(path);
            } else if (S_ISREG(st.st_mode)) {
                // st_blocks counts units of 512 bytes, so a sparse file adds what it occupies and
                // not its length. try_emplace leaves an existing entry alone, so a further name of
                // the same file adds no bytes.
                auto [it, inserted] = carriers.try_emplace({st.st_dev, st.st_ino}, path,
                                                           std::int64_t(st.st_blocks) * 512);
                // readdir promises no order, so the smallest path has to be kept explicitly; the
                // first one met could differ between file systems.
                if (!inserted && path < it->second.first)
                    it->second.first = path;
            }
        }
        ::closedir(d);
    }
    std::map<std::string, Expected> out;
    // Creates a zero entry for each opened folder, so that empty ones are expected as well.
    for (const std::string &f : folders)
        out[f];
    for (const auto &[id, carrier] : carriers) {
        // Cuts the path back one name at a time and adds the file to each folder passed. For root
        // "/r" and "/r/a/x" it adds to "/r/a", then to "/r", and stops as the length equals the
        // root's. The root must be given without a trailing slash.
        for (std::string p = carrier.first; p.size() > root.size();) {
            p.erase(p.rfind('/'));
            out[p].size += carrier.second;
            ++out[p].files;
        }
    }
    return out;
}

// Lets the checks look folders up by path, since the ids a scan hands out need not agree with the
// order of the independent walk.
std::map<std::string, std::uint32_t> folderIds(const FileTable &t) {
    std::map<std::string, std::uint32_t> out;
    for (std::uint32_t f = 0; f < t.folderCount(); ++f)
        out[t.folderPathOf(f)] = f;
    return out;
}

// Each folder's total, file count and the counted size as the table says them.
void expectTotalsMatch(const ScanResult &r, const std::string &root) {
    const auto expected = independentTotals(root);
    const auto ids = folderIds(r.files);
    // Checked first because the totals read below mean nothing if they were not computed. The
    // ASSERT leaves this helper only, and the calling test goes on.
    ASSERT_TRUE(r.files.hasFolderTotals());
    // Equal counts, together with finding each expected path below, show that the two sets of
    // folders are the same and the table has no extra one.
    EXPECT_EQ(ids.size(), expected.size());
    for (const auto &[path, e] : expected) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(ids.count(path));
        EXPECT_EQ(r.files.folderTotal(ids.at(path)).size, e.size);
        EXPECT_EQ(r.files.folderTotal(ids.at(path)).files, e.files);
    }
    EXPECT_EQ(r.files.countedSize(), expected.at(root).size);
}

// Five snapshots that share most of their files, as snapshot tools make them, and a few files
// with names outside the scanned folder too.
void makeSnapshots(const TestSupport::TempTree &t, const TestSupport::TempTree &outside) {
    for (int k = 0; k < 12; ++k)
        t.file("daily.0/home/doc" + std::to_string(k) + ".txt", 3000 * (k + 1));
    t.file("daily.0/home/photos/a.jpg", 90000);
    // The file is created in the other tree and linked into each snapshot, so one of its names is
    // never met by a scan of t.
    const std::string shared = outside.file("kept/shared.bin", 70000);
    t.hardLink("daily.0/home/shared.bin", shared);
    for (int s = 1; s < 5; ++s) {
        const std::string snap = "daily." + std::to_string(s);
        for (int k = 0; k < 12; ++k) {
            const std::string name = "/home/doc" + std::to_string(k) + ".txt";
            // Snapshots 1 to 4 each replace one document, the one with their own number. Together
            // with 12 documents, the photo and the shared file that makes 18 distinct files under
            // 70 names.
            if (k == s) // changed that day: a file of its own
                t.file(snap + name, 5000);
            else
                t.hardLink(snap + name, t.path("daily.0" + name));
        }
        t.hardLink(snap + "/home/photos/a.jpg", t.path("daily.0/home/photos/a.jpg"));
        t.hardLink(snap + "/home/shared.bin", shared);
    }
}

TEST(FileIdentity, ATreeSaysWhatOfItsSizeKeepsANameElsewhere) {
    TestSupport::TempTree t, outside;
    const std::int64_t own = TestSupport::allocatedBytes(t.file("a/own.bin", 10'000));
    const std::string inner = t.file("a/sub/inner.bin", 20'000);
    t.hardLink("a/inner-again.bin", inner); // both names inside a
    const std::string out = outside.file("out.bin", 30'000);
    t.hardLink("a/sub/kept.bin", out); // its other name lies outside
    const std::string hiddenTwin = t.file("b/visible.bin", 40'000);
    t.hardLink("b/.hidden.bin", hiddenTwin); // the walk skips hidden names
    const std::int64_t innerBytes = TestSupport::allocatedBytes(inner);
    const std::int64_t outBytes = TestSupport::allocatedBytes(out);
    const std::int64_t twinBytes = TestSupport::allocatedBytes(hiddenTwin);

    const std::vector<std::string> roots{t.path("a"), t.path("a/sub"), t.path("b")};
    const auto sizes = FileSystem::treeSizesUnlessStopped(roots, {});
    ASSERT_TRUE(sizes.has_value());
    ASSERT_EQ(sizes->size(), 3u);
    // Folder a has four names for three files, and inner.bin is added once. It is not part of the
    // shared bytes either, since both of its names lie inside a.
    EXPECT_EQ((*sizes)[0].allocated, own + innerBytes + outBytes);
    EXPECT_EQ((*sizes)[0].shared, outBytes);
    // Below a/sub, inner.bin's second name is outside too.
    EXPECT_EQ((*sizes)[1].allocated, innerBytes + outBytes);
    // a/sub is measured by itself although it lies inside a, the root before it. Names met while
    // walking a must not count as met here.
    EXPECT_EQ((*sizes)[1].shared, innerBytes + outBytes);
    // A name the walk does not meet counts as elsewhere: what is said to be freed never
    // exceeds what would be.
    EXPECT_EQ((*sizes)[2].allocated, twinBytes);
    EXPECT_EQ((*sizes)[2].shared, twinBytes);
    // The simpler call must agree with the allocated figures for the same list, overlapping roots
    // included.
    EXPECT_EQ(FileSystem::totalAllocatedSizes(roots),
              (std::vector<std::int64_t>{(*sizes)[0].allocated, (*sizes)[1].allocated,
                                         (*sizes)[2].allocated}));
}

TEST(FileIdentity, SnapshotTreeCountsEachFileOnceOnEveryScreen) {
    TestSupport::TempTree t, outside;
    makeSnapshots(t, outside);
    const auto expected = independentTotals(t.root());
    std::int64_t everyName = 0;
    const ScanResult all = FileScanner::scan(t.root());
    // Adds the size shown in each row, so a file with five names is added five times. This is the
    // figure the folder totals must not produce.
    for (std::size_t i = 0; i < all.files.size(); ++i)
        everyName += all.files.sizeAt(i);
    EXPECT_GT(everyName, 3 * expected.at(t.root()).size); // the names share most bytes
    for (const unsigned workers : {1u, 8u}) {
        const ScanResult r = FileScanner::scan(t.root(), {}, workers);
        EXPECT_EQ(r.files.size(), 5u * 14u); // every name stays a row
        expectTotalsMatch(r, t.root());
    }
    // The home screen's measurement and the junk sums walk through the same sums.
    EXPECT_EQ(StorageOverviewScanner::allocatedSize(t.root()), expected.at(t.root()).size);
    // The first two roots lie inside the third. Each must be summed as if it were asked for alone,
    // or a file counted for one would be missing from the next.
    const std::vector<std::string> roots{t.path("daily.0"), t.path("daily.3"), t.root()};
    const auto sizes = FileSystem::totalAllocatedSizes(roots);
    // The independent totals assign a shared file to its first path, and daily.0 sorts before the
    // other snapshots. Its entry therefore covers all it holds, which is not true of daily.3.
    EXPECT_EQ(sizes[0], expected.at(t.path("daily.0")).size);
    // daily.3 counts every file it holds once, though its first names lie in daily.0.
    std::set<std::pair<dev_t, ino_t>> seen;
    std::int64_t daily3 = 0;
    for (int k = 0; k < 12; ++k) {
        for (const std::string &name :
             {"home/doc" + std::to_string(k) + ".txt", std::string("home/photos/a.jpg"),
              std::string("home/shared.bin")}) {
            struct stat st {};
            ASSERT_EQ(::lstat(t.path("daily.3/" + name).c_str(), &st), 0);
            if (seen.insert({st.st_dev, st.st_ino}).second)
                daily3 += std::int64_t(st.st_blocks) * 512;
        }
    }
    EXPECT_EQ(sizes[1], daily3);
    EXPECT_EQ(sizes[2], expected.at(t.root()).size);
}

TEST(FileIdentity, TwoNamesInsideTheTreeCountOnceUnderTheFirstInPathOrder) {
    TestSupport::TempTree t;
    const std::string first = t.file("b/first.bin", 40000);
    t.hardLink("c/second.bin", first);
    t.file("a/own.txt", 100);
    const std::int64_t bytes = TestSupport::allocatedBytes(first);
    // Eight workers may meet the two names in either order, so the scan is repeated to give a
    // dependence on that order a chance to show.
    for (int round = 0; round < 4; ++round) {
        ScanResult r = FileScanner::scan(t.root(), {}, 8);
        ASSERT_EQ(r.files.size(), 3u);
        const auto a = r.files.indexOf(first), b = r.files.indexOf(t.path("c/second.bin"));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(r.files.sizeAt(*a), bytes);
        EXPECT_EQ(r.files.sizeAt(*b), bytes); // the row shows what the file takes
        // Both rows show the full size, but one alone carries it into the totals: "b/first.bin"
        // sorts before "c/second.bin".
        EXPECT_TRUE(r.files.countsAt(*a));
        EXPECT_FALSE(r.files.countsAt(*b));
        EXPECT_EQ(r.files.linkCountAt(*a), 2u);
        EXPECT_EQ(r.files.linkCountAt(*b), 2u);
        EXPECT_EQ(r.files.linkCountAt(*r.files.indexOf(t.path("a/own.txt"))), 1u);
        const std::int64_t total = r.files.countedSize();
        EXPECT_EQ(total, bytes + TestSupport::allocatedBytes(t.path("a/own.txt")));
        EXPECT_EQ(r.files.folderTotal(FileSystem::kRootFolder).size, total);
        // Relaid names keep the identities.
        FileTable relaid = std::move(r.files).withNamesInRecordOrder(4);
        const auto ra = relaid.indexOf(first);
        ASSERT_TRUE(ra);
        EXPECT_EQ(relaid.linkCountAt(*ra), 2u);
        // Gone from the table, the first name hands the size to the second.
        relaid.removeAt(*ra);
        // Looked up again because removing a row can shift the numbers of the others.
        const auto rb = relaid.indexOf(t.path("c/second.bin"));
        ASSERT_TRUE(rb);
        EXPECT_TRUE(relaid.countsAt(*rb));
        EXPECT_EQ(relaid.countedSize(), total);
        EXPECT_EQ(relaid.folderTotal(FileSystem::kRootFolder).size, total);
        // With its last name gone, nothing carries the file's bytes any more, so the total drops
        // by exactly that file.
        relaid.removeAt(*rb);
        EXPECT_EQ(relaid.countedSize(), total - bytes);
        EXPECT_EQ(relaid.folderTotal(FileSystem::kRootFolder).size, total - bytes);
    }
    EXPECT_EQ(SpaceMapTexts::otherNames(3), QStringLiteral("3\u00a0nombres"));
    EXPECT_TRUE(SpaceMapTexts::otherNames(1).isEmpty());
    EXPECT_TRUE(SpaceMapTexts::trashConfirmation(2).contains(QStringLiteral("ninguno")));
    // How the folder view marks a folder with something unread inside.
    EXPECT_EQ(SpaceMapTexts::folderDetail(1234, true, QLocale(QLocale::Spanish, QLocale::Spain)),
              QStringLiteral("1234\u00a0archivos · sin leer por completo"));
    EXPECT_EQ(SpaceMapTexts::folderDetail(1, false), QStringLiteral("1\u00a0archivo"));
    // One part in 1,000 is 0.1 percent and must not be shown as nothing. A true zero, next, is
    // shown as zero.
    EXPECT_EQ(SpaceMapTexts::share(1, 1000), QStringLiteral("<1\u00a0%"));
    EXPECT_EQ(SpaceMapTexts::share(0, 1000), QStringLiteral("0\u00a0%"));
}

TEST(FileIdentity, AnUnreadableFolderIsCountedRememberedAndMarked) {
    // Root is needed to prepare the fixture, yet root could read a folder of mode 0000 anyway. The
    // scan itself therefore runs unprivileged.
    if (!TestSupport::isRoot())
        GTEST_SKIP() << "needs root to build a fixture that another user may not read";
    TestSupport::TempTree t;
    t.file("ok/a.txt", 10);
    t.file("top/inner/locked/b.txt", 10);
    t.file("top/inner/locked/deeper/c.txt", 10);
    t.file("top/fine.txt", 10);
    t.setMode("top/inner/locked", 0000);
    // The scan result exists only inside the lambda, so all that is to be checked is written into
    // one string and compared outside.
    const std::string out = TestSupport::runUnprivileged([&] {
        const ScanResult r = FileScanner::scan(t.root(), {}, 8);
        std::string text = std::to_string(r.skipped) + "\n";
        for (const std::string &f : r.unreadableFolders)
            text += f + "\n";
        text += SpaceMapTexts::status(false, 0, r.skipped).toStdString() + "\n";
        const auto ids = folderIds(r.files);
        for (const auto &[path, id] : ids)
            text += path.substr(t.root().size()) + " " +
                    std::to_string(r.files.folderTotal(id).flags) + " " +
                    std::to_string(r.files.folderTotal(id).files) + "\n";
        return text;
    });
    // Each folder line gives path, flags and file count. The root's path is empty and it counts
    // two files. The flags are 3 on the locked folder, 1 on the folders above it and 0 on /ok. The
    // folder "deeper" has no line, as its parent could not be listed.
    EXPECT_EQ(out, "1\n" + t.path("top/inner/locked") +
                       "\nAnálisis completado · 1\u00a0elementos no accesibles\n"
                       " 1 2\n/ok 0 1\n/top 1 1\n/top/inner 1 0\n/top/inner/locked 3 0\n");
}

TEST(FileIdentity, FolderTotalsMatchAnIndependentWalkOnAHostileTree) {
    TestSupport::TempTree t;
    // Two hundred nested levels, so the one file at the bottom must be added to a long chain of
    // folders.
    std::string deep = "deep";
    for (int k = 0; k < 200; ++k)
        deep += "/d";
    t.file(deep + "/bottom.txt", 700);
    t.file(std::string("odd/caf\xff/x.bin"), 5000);
    t.file("odd/new\nline/y.bin", 9000);
    t.file("odd/tab\there.txt", 1);
    t.folder("empty/inner");
    // The length is 4 GiB while hardly anything is allocated, so a total based on lengths would be
    // far off.
    t.sparseFile("sparse/huge", std::int64_t(1) << 32);
    t.file(".hidden/big.bin", 100000);
    t.file("shown/.dot", 20000);
    t.symlink("shown/loop", t.root());
    t.fifo("shown/fifo");
    const std::string linked = t.file("links/one/data.bin", 33000);
    // Three names over two folders. In byte order "links/one/again.bin" comes first, although it
    // is created last, so the file counts under links/one.
    t.hardLink("links/two/data.bin", linked);
    t.hardLink("links/one/again.bin", linked);
    for (int k = 0; k < 300; ++k)
        t.file("wide/f" + std::to_string(k), std::size_t(k) * 37);
    for (const unsigned workers : {1u, 3u, 16u}) {
        SCOPED_TRACE(workers);
        const ScanResult r = FileScanner::scan(t.root(), {}, workers);
        // Hidden names, the link and the fifo are left out without being reported as skipped; here
        // nothing was unreadable.
        EXPECT_EQ(r.skipped, 0);
        expectTotalsMatch(r, t.root());
    }
}

// The scan sums each folder's files as its workers find them, a batch at a time; the totals
// equal those summed again from the table's records, whatever the workers and batches, with
// names of one file in one batch, across batches and across folders.
TEST(FileIdentity, FolderTotalsSummedDuringTheWalkEqualThoseFromTheRecords) {
    TestSupport::TempTree t;
    const std::string shared = t.file("a/shared.bin", 9000);
    for (int k = 0; k < 1500; ++k)
        t.file(TestSupport::numbered("a/f", k), std::size_t(k % 9) * 700);
    for (int k = 0; k < 40; ++k) {
        t.file(TestSupport::numbered("b/", k) + "/x.bin", 1);
        t.hardLink(TestSupport::numbered("a/link", k), shared);
    }
    t.hardLink("b/00/shared.bin", shared);
    for (const unsigned workers : {1u, 2u, 8u}) {
        SCOPED_TRACE(workers);
        const ScanResult r = FileScanner::scan(t.root(), {}, workers);
        // The rows are names: 1,500 plain files, 40 files under b, 40 links, and the shared file's
        // first name plus its link in b/00.
        ASSERT_EQ(r.files.size(), 1500u + 40u + 40u + 2u);
        // A copy is summed again, so that the totals from the walk stay in r for the comparison.
        FileTable again = r.files;
        again.computeFolderTotals({}, {}, 4);
        ASSERT_EQ(again.folderCount(), r.files.folderCount());
        for (std::uint32_t f = 0; f < r.files.folderCount(); ++f) {
            EXPECT_EQ(r.files.folderTotal(f).size, again.folderTotal(f).size) << f;
            EXPECT_EQ(r.files.folderTotal(f).files, again.folderTotal(f).files) << f;
        }
        EXPECT_EQ(r.files.folderTotal(0).size, r.files.countedSize());
        // Here files are counted, not names: the 42 names of the shared file come down to one.
        EXPECT_EQ(r.files.folderTotal(0).files, 1500u + 40u + 1u);
        expectTotalsMatch(r, t.root());
    }
}

TEST(FolderIndex, ChildrenComeLargestFirstAndAFolderLeavesWithEverythingBelow) {
    TestSupport::TempTree t;
    t.file("big/a/x.bin", 200000);
    t.file("big/b.bin", 50000);
    t.file("mid.bin", 120000);
    t.file("small/s.txt", 10);
    const std::string shared = t.file("big/a/shared.bin", 60000);
    t.hardLink("zeta/shared.bin", shared); // counted under big/a, which comes first
    ScanResult r = FileScanner::scan(t.root(), {}, 4);
    FileTable &files = r.files;
    // Lists a folder's children as text in the index's order. A star marks a row whose counted
    // bytes differ from its size, which happens when another name carries the file.
    const auto children = [&](const FolderIndex &index, const std::string &folder) {
        std::string out;
        const auto all = index.children(files, *files.folderOf(folder));
        for (std::size_t row = 0; row < all.size(); ++row) {
            const auto c = all.at(row);
            out += std::string(c.isFolder ? files.folderNameOf(c.index) : files.nameAt(c.index)) +
                   std::string(c.counted == c.size ? "" : "*") + " ";
        }
        return out;
    };
    FolderIndex index(files);
    // zeta comes last, behind a 10-byte file's folder, because its single file is counted under
    // big and its own total is zero.
    EXPECT_EQ(children(index, t.root()), "big mid.bin small zeta ");
    EXPECT_EQ(children(index, t.path("big")), "a b.bin ");
    EXPECT_EQ(children(index, t.path("zeta")), "shared.bin* ");
    const std::int64_t before = files.countedSize();
    // Read before the removal, since neither the folder nor its total can be looked up afterwards.
    const std::int64_t bigSize = files.folderTotal(*files.folderOf(t.path("big"))).size;
    // The records that removeFolder returns go straight to the index, which keeps it in step with
    // the table. The next check compares it with an index built anew from the changed table.
    index.removeRecords(files.removeFolder(*files.folderOf(t.path("big"))));
    EXPECT_EQ(children(index, t.root()), children(FolderIndex(files), t.root()));
    EXPECT_FALSE(files.folderOf(t.path("big")));
    EXPECT_EQ(children(index, t.root()), "mid.bin zeta small ");
    EXPECT_EQ(children(index, t.path("zeta")), "shared.bin "); // it carries the size now
    // The total of big included the shared file, which still exists under zeta, so its bytes are
    // added back.
    EXPECT_EQ(files.countedSize(), before - bigSize + TestSupport::allocatedBytes(shared));
    EXPECT_EQ(files.folderTotal(FileSystem::kRootFolder).size, files.countedSize());
    EXPECT_EQ(files.size(), 3u);
}

// Built on several threads, the index is the one a single thread builds: each folder's files
// in the table's order, ties included. 300,000 files, so that the work is split.
TEST(FolderIndex, SplitOverThreadsItKeepsEachFoldersFilesInTheTablesOrder) {
    auto names = std::make_shared<NameArena>();
    NameArena::Cursor cursor(*names);
    std::mt19937 random(7);
    // The root is entry 0 and names itself as its parent.
    std::vector<FileTable::Folder> folders{{0, cursor.append("/root")}};
    for (std::uint32_t f = 1; f < 1000; ++f)
        folders.push_back(
            {static_cast<std::uint32_t>(random() % f), cursor.append("d" + std::to_string(f))});
    // Sizes take just eight values over 300,000 rows, so ties are everywhere and an index that
    // mixed up equal sizes would be noticed.
    std::vector<FileTable::Record> records;
    for (std::uint32_t i = 0; i < 300000; ++i)
        records.push_back({std::int64_t(4096) * static_cast<std::int64_t>(random() % 8),
                           static_cast<std::uint32_t>(random() % folders.size()),
                           cursor.append("f" + std::to_string(i))});
    FileTable files(names, std::move(folders), PageVector<FileTable::Record>(std::move(records)));
    // Totals and sorting both come before the first index is built, because the expected order is
    // that of the finished table. Both use one thread, which leaves the index as the part that
    // varies.
    files.computeFolderTotals({}, {}, 1);
    files.sortBySizeDescending(1);
    // Flattens the whole index into one list, folder by folder, so that a single comparison covers
    // order, kind, row number and size.
    const auto listed = [&](const FolderIndex &index) {
        std::vector<std::tuple<bool, std::uint32_t, std::int64_t>> out;
        for (std::uint32_t f = 0; f < files.folderCount(); ++f) {
            const auto all = index.children(files, f);
            for (std::size_t row = 0; row < all.size(); ++row)
                out.emplace_back(all.at(row).isFolder, all.at(row).index, all.at(row).size);
        }
        return out;
    };
    const auto one = listed(FolderIndex(files, 1));
    // Each file appears once, and so does each folder but the root, which is nobody's child here.
    EXPECT_EQ(one.size(), 300000u + 999u);
    for (const unsigned threads : {2u, 3u, 8u})
        EXPECT_EQ(listed(FolderIndex(files, threads)), one) << threads << " threads";
}

} // namespace
} // namespace moravik

/*
 * Checks how paths are sorted into categories, how records and names are stored in pages, and how
 * file items and tables behave, with data built in memory rather than read from a disk.
 * Classification is tested twice: by a hand-written table of awkward paths and by a loop that
 * derives variants from each listed extension. The storage tests write values that identify
 * themselves, so that a lost, moved or repeated one shows up when read back. The table tests take
 * FileItem as the reference and compare what FileTable rebuilds with it. Each test makes its own
 * data.
 */
#include "spacemap/FileCategory.h"
#include "spacemap/FileClassifier.h"
#include "spacemap/FileItem.h"
#include "spacemap/FileTable.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <random>

namespace moravik {
namespace {

struct ClassifyCase {
    const char *path;
    FileCategory expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClassifyCase. Failures then show the path instead of the raw bytes of the struct.
void PrintTo(const ClassifyCase &c, std::ostream *os) {
    *os << c.path;
}

class Classifier : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(Classifier, UsesTheFinalExtensionCaseInsensitively) {
    EXPECT_EQ(FileClassifier::category(GetParam().path), GetParam().expected) << GetParam().path;
}

// The rows expecting other mark the edges of the rule: no dot at all, a dot only at the start of
// the name, nothing after the last dot, a listed extension followed by another one, and an
// extension that opens with a two-byte UTF-8 letter. In archive.tar.gz just the gz counts.
INSTANTIATE_TEST_SUITE_P(Table, Classifier,
                         ::testing::Values(ClassifyCase{"/m/Clip.MOV", FileCategory::videos},
                                           ClassifyCase{"/m/clip.mov", FileCategory::videos},
                                           ClassifyCase{"/m/a.webm", FileCategory::videos},
                                           ClassifyCase{"/p/Scan.JPEG", FileCategory::images},
                                           ClassifyCase{"/p/x.raw", FileCategory::images},
                                           ClassifyCase{"/p/x.Svg", FileCategory::images},
                                           ClassifyCase{"/d/slides.key", FileCategory::documents},
                                           ClassifyCase{"/d/a.pages", FileCategory::documents},
                                           ClassifyCase{"/d/a.csv", FileCategory::documents},
                                           ClassifyCase{"/z/archive.tar.gz",
                                                        FileCategory::archives},
                                           ClassifyCase{"/z/installer.pkg", FileCategory::archives},
                                           ClassifyCase{"/z/disk.dmg", FileCategory::archives},
                                           ClassifyCase{"/z/a.7z", FileCategory::archives},
                                           ClassifyCase{"/o/notes.md", FileCategory::other},
                                           ClassifyCase{"/o/song.mp3", FileCategory::other},
                                           ClassifyCase{"/o/app.exe", FileCategory::other},
                                           ClassifyCase{"/o/README", FileCategory::other},
                                           ClassifyCase{"/o/.zip", FileCategory::other},
                                           ClassifyCase{"/o/name.", FileCategory::other},
                                           ClassifyCase{"/o/a.mp4x", FileCategory::other},
                                           ClassifyCase{"/o/a.jpg.part", FileCategory::other},
                                           ClassifyCase{"/o/a.\xc3\x8dMG", FileCategory::other}));

// Every listed extension, in any letter case, and the names one byte away from it.
TEST(FileClassifierTable, EveryListedExtensionInAnyCase) {
    // The test's own copy of the lists, in lower case. The expected values below come from here,
    // so a change to the classifier's extensions has to be made here too.
    const std::vector<std::pair<FileCategory, std::vector<std::string>>> lists = {
        {FileCategory::videos, {"mp4", "mov", "mkv", "avi", "m4v", "webm"}},
        {FileCategory::images, {"jpg", "jpeg", "png", "gif", "heic", "tiff", "webp", "svg", "raw"}},
        {FileCategory::documents,
         {"pdf", "doc", "docx", "txt", "rtf", "pages", "xls", "xlsx", "csv", "ppt", "pptx", "key"}},
        {FileCategory::archives, {"zip", "rar", "7z", "tar", "gz", "bz2", "xz", "dmg", "pkg"}},
    };
    // Changing a listed extension by one letter can give another listed one: doc, xls and ppt with
    // an x added become docx, xlsx and pptx. The near-miss checks therefore look the result up
    // instead of expecting other.
    const auto listed = [&](const std::string &ext) {
        for (const auto &[category, extensions] : lists)
            for (const auto &e : extensions)
                if (e == ext)
                    return category;
        return FileCategory::other;
    };
    for (const auto &[category, extensions] : lists) {
        for (const std::string &e : extensions) {
            std::string upper = e, mixed = e;
            for (std::size_t i = 0; i < e.size(); ++i) {
                // toupper is undefined for negative values other than EOF, hence the cast to
                // unsigned char first. Digits come back unchanged.
                upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(e[i])));
                // Even positions go to upper case, so jpeg becomes JpEg.
                if (i % 2 == 0)
                    mixed[i] = upper[i];
            }
            EXPECT_EQ(FileClassifier::category("a." + e), category) << e;
            EXPECT_EQ(FileClassifier::category("/home/u/File." + upper), category) << upper;
            // tar is itself an archive extension, so x.tar.Mp4 has to give videos to show that the
            // last one wins.
            EXPECT_EQ(FileClassifier::category("x.tar." + mixed), category) << mixed;
            EXPECT_EQ(FileClassifier::category("." + e), FileCategory::other) << e;
            EXPECT_EQ(FileClassifier::category("/d/." + e), FileCategory::other) << e;
            // One letter more at the end, one more at the front, then the first letter dropped:
            // for mp4 these are mp4x, xmp4 and p4.
            EXPECT_EQ(FileClassifier::category("a." + e + "x"), listed(e + "x")) << e;
            EXPECT_EQ(FileClassifier::category("a.x" + e), listed("x" + e)) << e;
            EXPECT_EQ(FileClassifier::category("a." + e.substr(1)), listed(e.substr(1))) << e;
            EXPECT_EQ(FileClassifier::category("a" + e), FileCategory::other) << e;
            // A trailing slash does not hide the extension before it, while a dot in a folder's
            // name, as in mp4.d/a, says nothing about the file.
            EXPECT_EQ(FileClassifier::category("a." + e + "/"), category) << e;
            EXPECT_EQ(FileClassifier::category(e + ".d/a"), FileCategory::other) << e;
        }
    }
}

// Parts of every size around a page's worth (256 records) join in order, each value where
// join() says it went, whether the part's pages moved or the part was a vector.
TEST(RecordPages, JoinKeepsEveryValueWhereItSaysItWent) {
    const std::vector<std::size_t> sizes = {0, 1, 255, 256, 257, 5000, 0, 70000, 3};
    std::vector<PageVector<FileTable::Record>> parts;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        // Part 2, the one with 255 records, starts from a vector and the others from the default
        // constructor, so that join() meets both kinds in one call.
        PageVector<FileTable::Record> part =
            k == 2 ? PageVector<FileTable::Record>(std::vector<FileTable::Record>{})
                   : PageVector<FileTable::Record>();
        // The part number goes into size and the index within the part into folderAndCategory, so
        // a joined record tells where it came from.
        for (std::size_t i = 0; i < sizes[k]; ++i)
            part.push_back(FileTable::Record{std::int64_t(k), std::uint32_t(i), 0});
        parts.push_back(std::move(part));
    }
    std::vector<PageVector<FileTable::Record>::Placed> placed;
    const auto joined = PageVector<FileTable::Record>::join(parts, placed);
    std::size_t total = 0;
    for (const std::size_t n : sizes)
        total += n;
    ASSERT_EQ(joined.size(), total);
    std::vector<char> seen(total, 0);
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        // join() takes the values out of its sources: each part has to be empty afterwards.
        EXPECT_TRUE(parts[k].empty());
        for (std::size_t i = 0; i < sizes[k]; ++i) {
            // The first whole values of a part lie in one run from wholeAt and the remainder in
            // another from restAt. With whole at 256, value 256 of a 257-record part would be the
            // first of the second run, at restAt itself.
            const auto &at = placed[k];
            const std::size_t j = i < at.whole ? at.wholeAt + i : at.restAt + (i - at.whole);
            ASSERT_LT(j, total);
            EXPECT_EQ(joined[j].size, std::int64_t(k));
            EXPECT_EQ(joined[j].folderAndCategory, i);
            seen[j] = 1;
        }
    }
    // There are as many values as slots, 75,772 of each, so finding every slot marked also means
    // that no two values were sent to the same place.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), std::ptrdiff_t(total));
    // A copy is a table of its own.
    auto copy = joined;
    copy.erase(copy.begin());
    EXPECT_EQ(copy.size() + 1, joined.size());
}

// A writer done with its pages gives back those asked for ahead; what it wrote stays, and
// writing on afterwards (across the page it stopped in, and beyond) loses nothing.
TEST(RecordPages, PagesGivenBackAfterWritingKeepEveryValueAndNameAndTakeMore) {
    // The counts stop before anything is written, just short of a page of 256, exactly at its end,
    // just past it, and several pages on.
    for (const std::size_t first : {0u, 1u, 255u, 256u, 257u, 3000u}) {
        SCOPED_TRACE(first);
        PageVector<FileTable::Record> records;
        NameArena arena;
        // Declared after the arena it writes to, and so destroyed before it.
        NameArena::Cursor cursor(arena);
        std::vector<std::uint32_t> offsets;
        // Name lengths rise and then fall back every 300 values, so names end at many different
        // offsets. Value 302, for example, is named nn302. The offset is kept both in the record
        // and in offsets, which the check below reads.
        const auto add = [&](std::size_t i) {
            const std::string name = std::string(i % 300, 'n') + std::to_string(i);
            offsets.push_back(cursor.append(name));
            records.push_back(FileTable::Record{std::int64_t(i), std::uint32_t(i), offsets.back()});
        };
        for (std::size_t i = 0; i < first; ++i)
            add(i);
        records.releaseUnwritten();
        cursor.releaseUnwritten();
        records.releaseUnwritten(); // twice is harmless
        // 600 more records are over two pages' worth, so writing crosses at least two page
        // boundaries wherever it stopped.
        for (std::size_t i = first; i < first + 600; ++i)
            add(i);
        ASSERT_EQ(records.size(), first + 600);
        for (std::size_t i = 0; i < records.size(); ++i) {
            ASSERT_EQ(records[i].size, std::int64_t(i));
            ASSERT_EQ(records[i].folderAndCategory, i);
            ASSERT_EQ(arena.at(offsets[i]), std::string(i % 300, 'n') + std::to_string(i));
        }
    }
}

TEST(FileCategoryModel, RawValuesIconsAndOrder) {
    const std::vector<std::pair<std::string_view, std::string_view>> expected = {
        {"Todo el espacio", "circle.grid.2x2.fill"},
        {"V\u00eddeos", "play.rectangle.fill"},
        {"Im\u00e1genes", "photo.fill"},
        {"Documentos", "doc.fill"},
        {"Comprimidos", "archivebox.fill"},
        {"Otros", "square.stack.3d.up.fill"},
    };
    // Stops here if the counts differ, as the loop indexes both lists with the same i.
    ASSERT_EQ(allCases<FileCategory>.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FileCategory c = allCases<FileCategory>[i];
        EXPECT_EQ(rawValue(c), expected[i].first);
        EXPECT_EQ(id(c), expected[i].first);
        EXPECT_EQ(icon(c), expected[i].second);
    }
}

TEST(FileItemModel, IdentityIsThePathAndEqualityAllThreeFields) {
    const FileItem trip{"/Users/ana/Movies/trip.mov", 10, FileCategory::videos};
    EXPECT_EQ(trip.name(), "trip.mov");
    EXPECT_EQ(trip.parent(), "Movies");
    EXPECT_EQ(trip.url(), "file:///Users/ana/Movies/trip.mov");
    // Same path but another size: the id stays the same while equality fails, so ids alone cannot
    // tell that a file has changed.
    const FileItem bigger{trip.path, 11, FileCategory::videos};
    EXPECT_EQ(trip.id(), bigger.id());
    EXPECT_NE(trip, bigger);
    // The parentheses around the braced item are needed: the preprocessor would take its commas as
    // separators between macro arguments.
    EXPECT_NE(trip, (FileItem{trip.path, 10, FileCategory::other}));
    EXPECT_EQ(trip, (FileItem{trip.path, 10, FileCategory::videos}));
}

TEST(FileTableModel, BuildsItemsWithTheSemanticsOfStoredOnes) {
    // The second name holds a byte that is not valid UTF-8 and a newline, which must come back
    // unchanged. The third file sits directly under the filesystem root, where there is no named
    // folder to report as parent.
    const std::vector<FileItem> items = {
        {"/scan/root/a.mp4", 100, FileCategory::videos},
        {"/scan/root/sub/caf\xff\n.txt", 50, FileCategory::documents},
        {"/top.zip", 7, FileCategory::archives},
    };
    const FileTable table = FileTable::fromItems(items);
    ASSERT_EQ(table.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(table.itemAt(i), items[i]);
        EXPECT_EQ(table.nameAt(i), items[i].name());
        EXPECT_EQ(table.parentNameAt(i), items[i].parent());
    }
    EXPECT_EQ(table.indexOf("/scan/root/sub/caf\xff\n.txt"), 1u);
    // The folder is known to the table and only the name is not, which must still give no index.
    EXPECT_EQ(table.indexOf("/scan/root/sub/other.txt"), std::nullopt);
    // Removing from the copy moves its later items down by one, and the table it came from must
    // keep all three.
    FileTable copy = table;
    copy.removeAt(0);
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.itemAt(0), items[1]);
    EXPECT_EQ(table.size(), 3u);
}

TEST(FileTableModel, ParallelSortOrdersBySizeWithManyEqualSizes) {
    // The fixed seed gives the same records on every run, so a failure can be repeated.
    std::mt19937_64 random(42);
    // 1,500,000: the first splits are shared out among the threads as well.
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(100000),
                                std::size_t(300000), std::size_t(1500000)}) {
        std::vector<FileTable::Record> records(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Mostly a handful of block-sized values, as real trees have, plus a long tail.
            const auto r = random();
            // About three records in four get one of five sizes from 0 to 16384. A draw of 7 gives
            // 4096 * 2 = 8192, while 8 is divisible by 4 and gives a size of 8.
            records[i].size =
                (r % 4 == 0) ? std::int64_t(r % 100000000) : std::int64_t(4096 * (r % 5));
            // The name field holds the starting index, which leads back to the unsorted copy in
            // expected after the sort.
            records[i].name = static_cast<std::uint32_t>(i);
        }
        auto expected = records;
        FileTable::sortBySizeDescending(records, 8);
        // Records of equal size may come out in any order, as this comparison treats them as
        // equivalent.
        ASSERT_TRUE(std::is_sorted(records.begin(), records.end(),
                                   [](auto &a, auto &b) { return a.size > b.size; }));
        // A permutation: every record is still there once.
        std::vector<bool> seen(n);
        for (const auto &r : records) {
            // ASSERT stops at the first bad record, where EXPECT could print over a million
            // failures.
            ASSERT_FALSE(seen[r.name]);
            seen[r.name] = true;
            ASSERT_EQ(r.size, expected[r.name].size);
        }
    }
}

} // namespace
} // namespace moravik

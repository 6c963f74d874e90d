/*
 * Checks that searching file names and picking a category keep the right table rows, in table
 * order, whichever way the answer is computed. NameMatcher decides on a single name and is tested
 * first, against literal cases and a plain search written here. FileFilter then runs a FilterQuery
 * over a FileTable, and its FilteredFiles are read back as row indices into that same table. A
 * slow, simple answer (one worker, or one matcher call per row) serves as the reference for the
 * parallel, narrowed and folded runs. Narrowed runs need the previous result together with the
 * query that produced it, and folded runs need names folded for the filter's locale.
 */
#include "spacemap/FileFilter.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

namespace moravik {
namespace {

// The name is held as raw bytes, not as a QString, because several cases need byte sequences that
// are not valid UTF-8. The search is UTF-8 text and is decoded before the matcher sees it.
struct NameCase {
    const char *search;
    std::string name; // bytes
    bool kept;
};

class NameMatcherTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameMatcherTest, KeepsNamesContainingTheSearchIgnoringCaseNotAccents) {
    const NameCase &c = GetParam();
    const NameMatcher matcher(QString::fromUtf8(c.search), QLocale(QLocale::Spanish));
    EXPECT_EQ(matcher.matches(c.name), c.kept) << c.search << " in " << c.name;
}

// Literals are cut after a hex escape because the escape swallows every hex digit that follows.
// Written in one piece, the bytes before "deo" would take in the d and the e as well. Keep the
// cuts when adding cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameMatcherTest,
    ::testing::Values(NameCase{"", "anything.txt", true},
                      NameCase{"VIDEO", "holiday-video.mp4", true},
                      NameCase{"video",
                               "v\xc3\xad"
                               "deo.mp4",
                               false}, // accents matter
                      NameCase{"v\xc3\xad"
                               "deo",
                               "V\xc3\x8d"
                               "DEO.mp4",
                               true}, // í and Í are one letter
                      NameCase{"v\xc3\xad"
                               "deo",
                               "vi\xcc\x81"
                               "deo.mp4",
                               true}, // decomposed í is í
                      NameCase{"vi\xcc\x81"
                               "deo",
                               "v\xc3\xad"
                               "deo.mp4",
                               true}, // and so is a typed one
                      NameCase{"vi",
                               "vi\xcc\x81"
                               "deo.mp4",
                               false}, // í does not contain i
                      NameCase{"2023", "IMG_2023.jpg", true},
                      NameCase{"2024", "IMG_2023.jpg", false},
                      NameCase{"video ", "video.mp4", false}, // not trimmed
                      NameCase{" video", "my video.mp4", true},
                      NameCase{"\xc3\xb1", "A\xc3\x91O.txt", true}, // ñ, Ñ
                      NameCase{"a", "\xff\xfe", false},             // invalid bytes show as U+FFFD
                      NameCase{"\xef\xbf\xbd", "a\xff.txt", true},  // ... and match it
                      NameCase{"k",
                               "\xe2\x84\xaa"
                               "elvin",
                               true}, // KELVIN SIGN folds to k
                      NameCase{"STRASSE",
                               "stra\xc3\x9f"
                               "e",
                               false},                                // simple folding only
                      NameCase{"\xce\xa3", "\xcf\x83\xcf\x82", true}, // Greek sigma forms
                      NameCase{"line", "two\nlines", true}, // control bytes shown, not lost
                      NameCase{"\n", "two\nlines", false}, NameCase{"e", "caf\xc3\xa9", false},
                      NameCase{"CAF\xc3\x89", "caf\xc3\xa9.doc", true}));

// A control byte below 0x20 is matched as U+2400 plus its value, so newline 0x0A becomes U+240A
// and tab 0x09 becomes U+2409. Delete, 0x7F, does not follow that sum and has U+2421. The second
// case puts a two-byte letter right before the tab, so replacing the control byte must leave its
// neighbours whole.
TEST(NameMatcher, ControlCharactersMatchAsTheSymbolsShownForThem) {
    EXPECT_TRUE(NameMatcher(QStringLiteral("\u240A")).matches("two\nlines"));
    EXPECT_TRUE(NameMatcher(QStringLiteral("\u00f3\u2409t")).matches("tw\xc3\xb3\ttab"));
    EXPECT_TRUE(NameMatcher(QStringLiteral("\u2421")).matches("del\x7f"));
    EXPECT_FALSE(NameMatcher(QStringLiteral("\u240A")).matches("one line"));
}

TEST(NameMatcherTurkish, DottedAndDotlessIFoldAsInTurkish) {
    const QLocale turkish(QLocale::Turkish);
    EXPECT_TRUE(NameMatcher(QStringLiteral("\u0131"), turkish).matches("FILE"));
    EXPECT_FALSE(NameMatcher(QStringLiteral("i"), turkish).matches("FILE"));
    EXPECT_TRUE(NameMatcher(QStringLiteral("i"), turkish).matches("\xc4\xb0stanbul"));
    EXPECT_TRUE(NameMatcher(QStringLiteral("i"), QLocale(QLocale::English)).matches("FILE"));
}

// Sizes fall from 900 to 300 in the order written, and the expectations below rely on that order.
// The folder named 2023 holds a file without those digits, so a search that looked at whole paths
// would wrongly keep resumen.pdf.
FileTable sampleTable() {
    return FileTable::fromItems({
        {"/d/Fotos/IMG_2023_01.jpg", 900, FileCategory::images},
        {"/d/2023/resumen.pdf", 800, FileCategory::documents},
        {"/d/Fotos/holiday-video.mp4", 700, FileCategory::videos},
        {"/d/Fotos/playa_2023.png", 600, FileCategory::images},
        {"/d/v\xc3\xad"
         "deo.mp4",
         500, FileCategory::videos},
        {"/d/Fotos/IMG_2022.jpg", 400, FileCategory::images},
        {"/d/\xff"
         "2023.zip",
         300, FileCategory::archives},
    });
}

// Turns kept rows into names by using f[k] as a row index into t, so f must come from a run over
// this very table. The order of f is preserved, which lets callers compare order and content at
// once.
std::vector<std::string> names(const FileTable &t, const FilteredFiles &f) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < f.size(); ++k)
        out.emplace_back(t.nameAt(f[k]));
    return out;
}

TEST(FileFilter, CategoryAndSearchKeepTheTableOrder) {
    const FileTable t = sampleTable();
    const FileFilter filter(2);
    using V = std::vector<std::string>;
    // A query left at its defaults restricts nothing. The result must say so through isEverything
    // and still report the full row count.
    const FilteredFiles all = filter.run(t, {});
    EXPECT_TRUE(all.isEverything());
    EXPECT_EQ(all.size(), t.size());
    EXPECT_EQ(names(t, filter.run(t, {FileCategory::images, "2023"})),
              (V{"IMG_2023_01.jpg", "playa_2023.png"}));
    // Without a category the archive joins the two images. Its name starts with a byte that is not
    // UTF-8, which must not stop the digits after it from matching.
    EXPECT_EQ(names(t, filter.run(t, {FileCategory::all, "2023"})),
              (V{"IMG_2023_01.jpg", "playa_2023.png",
                 "\xff"
                 "2023.zip"}));
    EXPECT_EQ(names(t, filter.run(t, {FileCategory::videos, ""})),
              (V{"holiday-video.mp4", "v\xc3\xad"
                                      "deo.mp4"}));
    // Folder names are not searched.
    EXPECT_TRUE(filter.run(t, {FileCategory::all, "Fotos"}).empty());
    // Category and search must both hold: "img" occurs in the names of images, but the one
    // document is resumen.pdf.
    EXPECT_TRUE(filter.run(t, {FileCategory::documents, "img"}).empty());
}

// A synthetic result big enough to be split into many chunks, with names of every kind.
FileTable randomTable(std::size_t n, unsigned seed) {
    // The pieces mix composed and decomposed accents, an invalid byte, the Kelvin sign, both cases
    // of abc and a newline. None contains "lv", so a search for "kelvin" over such a table keeps
    // nothing, while "k" finds the Kelvin sign.
    static const char *const parts[] = {"IMG_",
                                        "v\xc3\xad"
                                        "deo",
                                        "video",
                                        "Informe",
                                        "a\xff",
                                        "cancio\xcc\x81n",
                                        "\xe2\x84\xaa",
                                        "abc",
                                        "ABC",
                                        "x\n"};
    // The engine's output for a given seed is fixed by the standard, and plain remainders are used
    // on it, so the same arguments give the same table on each run and a failing row can be found
    // again.
    std::mt19937 rng(seed);
    std::vector<FileItem> items;
    items.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string name;
        // The number of pieces, one to three, is drawn once in the loop's initialiser. Drawing it
        // in the condition would take a new number on every pass and change the names.
        for (int k = 0, parts_n = 1 + static_cast<int>(rng() % 3); k < parts_n; ++k)
            name += parts[rng() % std::size(parts)];
        // The suffix runs from 0 to 96 and is the last thing in the name. No piece holds a digit,
        // so a search such as "abc9" can match only where the suffix starts: at 9 or 90 to 96.
        name += std::to_string(i % 97);
        // Sizes run from n down to 1 without ties, which gives the rows one definite order by
        // size. Category numbers are 1 to 5, never 0.
        items.push_back({TestSupport::numbered("/r/f", i % 13) + "/" + name,
                         static_cast<std::int64_t>(n - i),
                         static_cast<FileCategory>(1 + rng() % 5)});
    }
    return FileTable::fromItems(items);
}

// ASCII names of every length around the 16-byte steps, the match at every position, the
// name's end included: the same answers as a plain case-insensitive search.
TEST(NameMatcher, AsciiNamesOfEveryLengthMatchAsAPlainCaseInsensitiveSearch) {
    std::mt19937 rng(11);
    // Few distinct characters make chance matches and near misses frequent. The control byte at
    // the end occurs in names but in no needle, so the plain search below need not know about the
    // symbol it is matched as.
    const std::string alphabet = "abAB.-_ z9\x01";
    // Lowers A to Z alone by setting one bit, for example 0x41 to 0x61, and leaves every other
    // byte as it is. The needles are written in lower case already, so lowering the name is enough
    // for a comparison that ignores case.
    const auto lowered = [](std::string t) {
        for (char &c : t)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
        return t;
    };
    for (const std::string needle : {"a", "ab", "b.a", "abab-", "aaaaaaaaaaaaaaaaa", "z9 b"}) {
        const NameMatcher matcher(QString::fromLatin1(needle.c_str()));
        // Lengths 0 to 70 cross the multiples 16, 32, 48 and 64 with a few lengths on either side,
        // and include the empty name, which can hold none of these needles.
        for (std::size_t length = 0; length <= 70; ++length) {
            for (int round = 0; round < 40; ++round) {
                std::string name;
                for (std::size_t k = 0; k < length; ++k)
                    name += alphabet[rng() % alphabet.size()];
                // One round in four plants the needle. The length test comes first because the
                // subtraction below is unsigned and would wrap for a name shorter than the needle.
                if (round % 4 == 0 && length >= needle.size()) { // the needle placed somewhere
                    // The added 1 lets the match end exactly at the name's end and keeps the
                    // divisor above zero when both lengths are equal. With a name of 20 and a
                    // needle of 3, the position runs from 0 to 17.
                    const std::size_t at = rng() % (length - needle.size() + 1);
                    for (std::size_t k = 0; k < needle.size(); ++k)
                        name[at + k] =
                            (rng() % 2) ? static_cast<char>(std::toupper(needle[k])) : needle[k];
                }
                // The expectation is worked out from the finished name, not from whether a needle
                // was planted, since random characters can form one by chance in the other rounds.
                const bool expected = lowered(name).find(needle) != std::string::npos;
                ASSERT_EQ(matcher.matches(name), expected) << "\"" << name << "\" / " << needle;
            }
        }
    }
}

// The source table is const and is read again after the call, so this covers the form that builds
// a new table beside the old one. Parent names are compared too, because folder names must survive
// the rewrite as well as file names.
TEST(FileTable, NamesRewrittenInRecordOrderKeepEveryItem) {
    const FileTable t = randomTable(5'000, 3);
    const FileTable relaid = t.withNamesInRecordOrder();
    ASSERT_EQ(relaid.size(), t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        ASSERT_EQ(relaid.itemAt(i), t.itemAt(i));
        ASSERT_EQ(relaid.parentNameAt(i), t.parentNameAt(i));
    }
}

// Taken over on several threads: every item and folder name as before, over several arena
// blocks and with names long enough for the longer length header.
TEST(FileTable, NamesRewrittenInPlaceOnSeveralThreadsKeepEveryItem) {
    std::vector<FileItem> items;
    // 7919 shares no factor with 200,000, so the product's remainder visits each number once in
    // scattered order. Names are thus distinct but far from sorted, while sizes repeat every 1,000
    // rows and give many ties.
    for (std::size_t i = 0; i < 200'000; ++i) {
        std::string name = TestSupport::numbered("n", i * 7919 % 200'000);
        // About 200 of the names get 300 or more extra characters, spread evenly over the rows so
        // that long names turn up in different parts of the work.
        if (i % 997 == 0)
            name += std::string(300 + i % 50, 'x');
        items.push_back({TestSupport::numbered("/r/d", i % 31) +
                             TestSupport::numbered("/e", i % 7) + "/" + name + ".txt",
                         static_cast<std::int64_t>(i % 1000), FileCategory::documents});
    }
    const FileTable expected = FileTable::fromItems(items);
    for (const unsigned threads : {1u, 3u, 8u}) {
        // Each thread count starts from a freshly built table, because the next call takes the
        // table over. The reference built before the loop keeps its first layout throughout.
        FileTable relaid = FileTable::fromItems(items);
        relaid = std::move(relaid).withNamesInRecordOrder(threads);
        ASSERT_EQ(relaid.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(relaid.itemAt(i), expected.itemAt(i)) << threads << " threads, item " << i;
            ASSERT_EQ(relaid.parentNameAt(i), expected.parentNameAt(i));
        }
        // Consecutive records' names follow each other within each thread's run.
        std::size_t ascending = 0;
        // Compares the stored name positions of neighbouring records, adding 1 for each pair that
        // rises. There are 199,999 pairs, and threads * 8 of them may fall: 8 for one thread, 64
        // for eight. Equal items alone would not show that the names were laid out in record
        // order.
        for (std::size_t i = 1; i < relaid.size(); ++i)
            ascending += relaid.records()[i].name > relaid.records()[i - 1].name;
        EXPECT_GE(ascending, relaid.size() - 1 - threads * 8);
    }
}

// Some steps extend the search before them, others shorten or replace it. Going from "abc" back to
// "ab", the previous result lacks rows that are wanted now, so an answer drawn from it alone would
// lose them.
TEST(FileFilter, ParallelAndNarrowedRunsGiveTheSequentialAnswer) {
    const FileTable t = randomTable(200'000, 7);
    const FileFilter one(1), many(8);
    // Typing, correcting and clearing, with category changes between.
    const std::vector<FilterQuery> steps = {
        {FileCategory::all, "a"},
        {FileCategory::all, "ab"},
        {FileCategory::all, "abc"},
        {FileCategory::images, "abc"},
        {FileCategory::images, "ab"},
        {FileCategory::all, "v\xc3\xad"},
        {FileCategory::all, "v\xc3\xad"
                            "d"},
        {FileCategory::videos, "k"},
        {FileCategory::videos, "kelvin"},
        {FileCategory::all, ""},
        {FileCategory::other, ""},
        {FileCategory::other, "\xef\xbf\xbd"},
        {FileCategory::all, "\xe2\x90\x8a"}, // the shown form of a newline
    };
    // The chain starts from the unrestricted result and a default query, which belong together in
    // the same way as each later pair does.
    FilteredFiles previous = many.run(t, {});
    FilterQuery previousQuery;
    for (const FilterQuery &q : steps) {
        // The reference run has one worker and is given no previous result, so an error carried
        // along the chain cannot reach it.
        const FilteredFiles expected = one.run(t, q);
        const FilteredFiles narrowed = many.run(t, q, previous, previousQuery);
        // Stops on a different count before the loop indexes narrowed, which could otherwise be
        // read past its end.
        ASSERT_EQ(narrowed.size(), expected.size()) << q.search.toStdString();
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(narrowed[k], expected[k]);
        // Result and query move on together. A result paired with another step's query would
        // misstate which rows had already been ruled out.
        previous = narrowed;
        previousQuery = q;
    }
}

// The folded names answer as the name-by-name search does where the two could part: folding,
// bytes that are not UTF-8, control characters, names next to each other, categories.
struct FoldedCase {
    // Like the names, the search is written as UTF-8 bytes, but the expected names stay raw so
    // that invalid bytes can be compared exactly.
    const char *search;
    FileCategory category;
    std::vector<std::string> kept; // names, in table order
};

class FoldedNamesTest : public ::testing::TestWithParam<FoldedCase> {
protected:
    // Sizes fall down the list, so the table keeps this order.
    static FileTable table() {
        // "xa" and "by" stand next to each other and share a category, so neither the text between
        // them nor a category check excuses a match for "ab" running from one into the other. The
        // 13 sizes go from 1000 down to 988.
        const std::vector<std::pair<std::string, FileCategory>> files = {
            {"V\xc3\x8d"
             "DEO.mp4",
             FileCategory::videos},
            {"vi\xcc\x81"
             "deo_boda.mov",
             FileCategory::videos},
            {"video.mp4", FileCategory::videos},
            {"xa", FileCategory::other},
            {"by", FileCategory::other},
            {"two\nlines", FileCategory::documents},
            {"a\xff"
             "b",
             FileCategory::other},
            {"\xe2\x84\xaa"
             "elvin.jpg",
             FileCategory::images},
            {"stra\xc3\x9f"
             "e.txt",
             FileCategory::documents},
            {"caf\xc3\xa9.doc", FileCategory::documents},
            {"tip\there", FileCategory::documents},
            {std::string(300, 'Q') + "z", FileCategory::other}, // the arena's longer length header
            {"IMG_2023.JPG", FileCategory::images},
        };
        std::vector<FileItem> items;
        for (std::size_t i = 0; i < files.size(); ++i)
            items.push_back(
                {"/d/" + files[i].first, static_cast<std::int64_t>(1000 - i), files[i].second});
        return FileTable::fromItems(items);
    }
};

TEST_P(FoldedNamesTest, KeepWhatTheNameByNameSearchKeeps) {
    const FoldedCase &c = GetParam();
    const FileTable t = table();
    const FileFilter filter(2, QLocale(QLocale::Spanish));
    // Folding may yield nothing, so the result is checked before it is dereferenced. The object
    // must outlive the runs below, which receive only a pointer to it.
    const std::optional<FoldedNames> folded = filter.fold(t);
    ASSERT_TRUE(folded);
    ASSERT_EQ(folded->rows(), t.size());
    const FilterQuery query{c.category, QString::fromUtf8(c.search)};
    // The name-by-name answer is checked against the written list first. When a case fails, this
    // tells a wrong expectation or matcher apart from a fault in the folded scan.
    const FilteredFiles byName = filter.run(t, query);
    EXPECT_EQ(names(t, byName), c.kept) << c.search;
    for (const bool wide : {false, true}) { // with AVX2 where the CPU has it
        // The switch is set on the class, not on one object, so it outlasts this loop. Going from
        // false to true leaves the wide scan allowed for the tests that follow.
        FoldedNames::allowWideScan(wide);
        const FilteredFiles byFolded = filter.run(t, query, &*folded);
        EXPECT_EQ(names(t, byFolded), c.kept) << c.search << (wide ? " (wide)" : "");
        EXPECT_EQ(byFolded.isEverything(), byName.isEverything());
    }
}

// "ab" is asked twice because "xa" and "by" are both in the category other, so restricting to it
// must not make them match either. "qz" matches the last two bytes of a 301-byte name, at offsets
// 299 and 300, so a length read wrongly would lose it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoldedNamesTest,
    ::testing::Values(FoldedCase{"v\xc3\xad"
                                 "deo",
                                 FileCategory::all,
                                 {"V\xc3\x8d"
                                  "DEO.mp4",
                                  "vi\xcc\x81"
                                  "deo_boda.mov"}}, // case and decomposed accents
                      FoldedCase{"VIDEO", FileCategory::all, {"video.mp4"}}, // accents matter
                      FoldedCase{"ab", FileCategory::all, {}}, // "xa" then "by": never across
                      FoldedCase{"a\xef\xbf\xbd"
                                 "b",
                                 FileCategory::all,
                                 {"a\xff"
                                  "b"}}, // an invalid byte as U+FFFD
                      FoldedCase{"ab", FileCategory::other, {}},
                      FoldedCase{"\xe2\x90\x8a"
                                 "l",
                                 FileCategory::all,
                                 {"two\nlines"}},                 // a newline as its symbol
                      FoldedCase{"o\nl", FileCategory::all, {}},  // never as a newline
                      FoldedCase{"b\x01", FileCategory::all, {}}, // nor as the byte between names
                      FoldedCase{"\t", FileCategory::all, {}},    // nor a tab
                      FoldedCase{"kelvin",
                                 FileCategory::all,
                                 {"\xe2\x84\xaa"
                                  "elvin.jpg"}},
                      FoldedCase{
                          "kelvin", FileCategory::videos, {}},      // category and search together
                      FoldedCase{"strasse", FileCategory::all, {}}, // simple folding only
                      FoldedCase{"CAF\xc3\x89", FileCategory::documents, {"caf\xc3\xa9.doc"}},
                      FoldedCase{"qz", FileCategory::all, {std::string(300, 'Q') + "z"}},
                      FoldedCase{"2023.jpg", FileCategory::images, {"IMG_2023.JPG"}},
                      FoldedCase{"",
                                 FileCategory::images,
                                 {"\xe2\x84\xaa"
                                  "elvin.jpg",
                                  "IMG_2023.JPG"}}));

// Two names that swap answers between locales: in Turkish an i is found in the second and not the
// first, and in Spanish it is the other way round.
TEST(FoldedNames, NamesFoldAsInTheFilterLocale) {
    const FileTable t = FileTable::fromItems(
        {{"/d/FILE", 2, FileCategory::other}, {"/d/\xc4\xb0stanbul", 1, FileCategory::other}});
    const FileFilter turkish(1, QLocale(QLocale::Turkish)), spanish(1, QLocale(QLocale::Spanish));
    const std::optional<FoldedNames> folded = turkish.fold(t);
    ASSERT_TRUE(folded);
    EXPECT_EQ(names(t, turkish.run(t, {FileCategory::all, QStringLiteral("\u0131")}, &*folded)),
              std::vector<std::string>{"FILE"});
    EXPECT_EQ(turkish.run(t, {FileCategory::all, "i"}, &*folded).size(), 1u);
    // Folded for another locale: not used, the name-by-name search answers.
    EXPECT_EQ(spanish.run(t, {FileCategory::all, "i"}, &*folded).size(), 1u);
    // The count above would be 1 even if the Turkish folding were wrongly used, since it would
    // keep the other name. Comparing the name itself is what tells the two apart.
    EXPECT_EQ(names(t, spanish.run(t, {FileCategory::all, "i"}, &*folded)),
              std::vector<std::string>{"FILE"});
}

// The stop is requested before folding starts, so the outcome does not depend on timing. An empty
// optional stands for the abandoned work, and callers must test it before use.
TEST(FoldedNames, AStopRequestedFoldsNothing) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(FileFilter(2).fold(randomTable(10'000, 5), stop.get_token()));
}

// Over many chunks, typing and narrowing, results far bigger and far smaller than a chunk.
TEST(FoldedNames, ParallelNarrowedRunsGiveTheNameByNameAnswer) {
    const FileTable t = randomTable(200'000, 9);
    const FileFilter one(1), many(8);
    const std::optional<FoldedNames> folded = many.fold(t);
    ASSERT_TRUE(folded);
    // More than 40 chunks over 200,000 rows means fewer than 5,000 rows a chunk on average, enough
    // to keep eight workers busy on separate chunks. The size check asks for at least one byte per
    // name.
    EXPECT_GT(folded->chunkCount(), 40u);
    EXPECT_GE(folded->memoryBytes(), 200'000u);
    // The decomposed accent is followed by its composed form plus a digit, so narrowing has to
    // cope with two spellings of one letter. The last of these adds a newline symbol after 42 and
    // keeps nothing, since digits end each name; clearing the search must then bring all rows
    // back.
    const std::vector<FilterQuery> steps = {
        {FileCategory::all, "a"},
        {FileCategory::all, "ab"},
        {FileCategory::all, "abc9"},
        {FileCategory::images, "abc9"},
        {FileCategory::images, "abc"},
        {FileCategory::all, "v\xc3\xad"},
        {FileCategory::all, "v\xc3\xad"
                            "deo"},
        {FileCategory::all, "v\xc3\xad"
                            "deo1"},
        {FileCategory::all, "v\xc3\xad"
                            "deo12"},
        {FileCategory::videos, "k"},
        {FileCategory::videos, "kelvin"},
        {FileCategory::other, ""},
        {FileCategory::other, "\xef\xbf\xbd"},
        {FileCategory::all, "\xe2\x90\x8a"},
        {FileCategory::all, "cancio\xcc\x81n"},
        {FileCategory::all, "canci\xc3\xb3n4"},
        {FileCategory::all, "canci\xc3\xb3n42"},
        {FileCategory::all, "canci\xc3\xb3n42\xe2\x90\x8a"},
        {FileCategory::all, ""},
    };
    for (const bool wide : {false, true}) { // with AVX2 where the CPU has it
        FoldedNames::allowWideScan(wide);
        // Each scan mode begins again from the full result, so the second pass takes no rows from
        // the first.
        FilteredFiles previous = many.run(t, {});
        FilterQuery previousQuery;
        std::size_t large = 0, small = 0;
        for (const FilterQuery &q : steps) {
            const FilteredFiles expected = one.run(t, q);
            const FilteredFiles narrowed = many.run(t, q, previous, previousQuery, &*folded);
            ASSERT_EQ(narrowed.size(), expected.size()) << q.search.toStdString() << wide;
            for (std::size_t k = 0; k < expected.size(); ++k)
                ASSERT_EQ(narrowed[k], expected[k]) << q.search.toStdString() << wide;
            // Counts results above four chunks and results of 1 to 999 rows. An empty result
            // counts as neither.
            large += expected.size() > 4 * FoldedNames::kChunkRows;
            small += expected.size() > 0 && expected.size() < 1000;
            previous = narrowed;
            previousQuery = q;
        }
        // Makes sure the steps really reached both ranges. If the table or the steps change so
        // that one range is no longer met, this fails instead of the test quietly covering less.
        EXPECT_GE(large, 3u);
        EXPECT_GE(small, 3u);
    }
}

// Odd names around every boundary of the filter's chunks of rows and words of bits, rare enough
// that a character more re-tests only the rows kept before.
FileTable oddTable() {
    static const char *const odd[] = {
        "canci\xc3\xb3n.mp3",  // composed ó
        "cancio\xcc\x81n.mp3", // decomposed
        "CANCI\xc3\x93N.MP3",
        "a\xff"
        "b", // not UTF-8
        "\xfe\xff",
        "\xc3", // a truncated sequence
        "tab\there",
        "new\nline",
        "del\x7f",
        "\xe2\x84\xaa"
        "elvin.jpg",
        "video.mp4",
        "ab",
    };
    const std::string longName = std::string(130, 'x') + "Q"; // over two blocks of 64 bytes
    // Three full chunks and a short one of 70 rows, which is one full word of 64 bits and 6 rows
    // in the next. This exercises a last chunk and a last word that are partly filled.
    constexpr std::size_t kRows = 3 * FoldedNames::kChunkRows + 70;
    // True for the two rows on either side of each multiple of 64, the first three and last two of
    // a chunk, and the last two of the table. Rows 62 to 65 are all included, for example.
    const auto nearBoundary = [](std::size_t i) {
        const std::size_t inChunk = i % FoldedNames::kChunkRows;
        return i % 64 < 2 || i % 64 > 61 || inChunk < 3 || inChunk + 3 > FoldedNames::kChunkRows ||
               i + 3 > kRows;
    };
    std::vector<FileItem> items;
    std::size_t oddOnes = 0;
    for (std::size_t i = 0; i < kRows; ++i) {
        std::string name;
        if (nearBoundary(i) || i % 29 == 0) {
            // The twelve listed names and the long one take turns, 13 kinds in all, counted over
            // the odd rows and not over i. This spreads the kinds over the boundary rows instead
            // of tying one kind to one position.
            const std::size_t kind = oddOnes++ % (std::size(odd) + 1);
            name = kind < std::size(odd) ? odd[kind] : longName;
        } else {
            name = TestSupport::numbered("f", i);
        }
        // The trailing underscore gives a search that matches every row and one that must reach a
        // name's last byte. Categories change every third row, so rows 0 to 2 get number 1, rows 3
        // to 5 number 2, and the pattern repeats after 15.
        items.push_back({TestSupport::numbered("/d/e", i % 7) + "/" + name + "_",
                         static_cast<std::int64_t>(kRows - i),
                         static_cast<FileCategory>(1 + (i / 3) % 5)});
    }
    return FileTable::fromItems(items);
}

struct KeptCase {
    const char *search;
    FileCategory category;
};

class KeptSetTest : public ::testing::TestWithParam<KeptCase> {};

// Every way of answering gives the kept set of a test of each name alone, in table order: the
// folded names (both scans), name by name, and re-testing what a search one character shorter
// kept; read by position, in order, and built from the list of indices.
TEST_P(KeptSetTest, IsWhatEachNameTestedAloneGives) {
    // Built on the first case and shared by the later ones, since the table is large and no case
    // changes it. The folded names below are shared in the same way and are made from this table,
    // so they must be initialised after it.
    static const FileTable t = oddTable();
    const KeptCase &c = GetParam();
    const QLocale spanish(QLocale::Spanish);
    const FileFilter filter(3, spanish);
    // Folded with the same locale as the filter above. With a different one the filter would
    // answer name by name, and the folded checks would pass without testing the folded scan.
    static const std::optional<FoldedNames> folded =
        FileFilter(3, QLocale(QLocale::Spanish)).fold(t);
    ASSERT_TRUE(folded);
    const QString search = QString::fromUtf8(c.search);
    const NameMatcher matcher(search, spanish);
    std::vector<std::uint32_t> expected;
    // The reference asks the matcher about each row by itself, without chunks, workers or earlier
    // results. Rows are visited in ascending order, so the list is in table order.
    for (std::size_t i = 0; i < t.size(); ++i)
        if ((c.category == FileCategory::all || t.categoryAt(i) == c.category) &&
            matcher.matches(t.nameAt(i)))
            expected.push_back(static_cast<std::uint32_t>(i));

    // An ASSERT inside the lambda leaves only the lambda, so the remaining ways of answering are
    // still tried after a failure. The text passed in says which of them went wrong.
    const auto expectKept = [&](const FilteredFiles &f, const std::string &how) {
        ASSERT_EQ(f.size(), expected.size()) << how;
        std::vector<std::uint32_t> each;
        f.forEach([&](std::size_t i) { each.push_back(static_cast<std::uint32_t>(i)); });
        ASSERT_EQ(each, expected) << how;
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(f[k], expected[k]) << how << " at " << k;
    };
    const FilterQuery query{c.category, search};
    // Dropping the last character and the category gives a query whose result contains each row
    // wanted. For an empty search, left(-1) returns the whole string, still empty, so that case
    // narrows by category alone.
    const FilterQuery shorter{FileCategory::all, search.left(search.size() - 1)};
    for (const bool wide : {false, true}) { // with AVX2 where the CPU has it
        FoldedNames::allowWideScan(wide);
        const std::string scan = wide ? " (wide)" : "";
        expectKept(filter.run(t, query, &*folded), "folded" + scan);
        expectKept(filter.run(t, query, filter.run(t, shorter, &*folded), shorter, &*folded),
                   "narrowed, folded" + scan);
    }
    expectKept(filter.run(t, query), "name by name");
    expectKept(filter.run(t, query, filter.run(t, shorter), shorter), "narrowed, name by name");
    // No search runs here: the set is built from the reference list, which checks the reading
    // functions on their own.
    expectKept(FilteredFiles(expected), "from the indices");
}

// The pair of U+FFFD finds the name made of two invalid bytes, each shown as its own symbol. "xq_"
// starts at byte 129 of a 132-byte name, past its first two blocks of 64.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptSetTest,
    ::testing::Values(KeptCase{"_", FileCategory::all},    // every name: all kept
                      KeptCase{"zzz", FileCategory::all},  // none
                      KeptCase{"\n", FileCategory::all},   // a control character: none
                      KeptCase{"_", FileCategory::videos}, // a category's share
                      KeptCase{"", FileCategory::images},  // a category alone
                      KeptCase{"f1", FileCategory::all},   // many, in every chunk
                      KeptCase{"canci\xc3\xb3n", FileCategory::all},
                      KeptCase{"CANCIO\xcc\x81N.", FileCategory::documents},
                      KeptCase{"a\xef\xbf\xbd"
                               "b_",
                               FileCategory::all}, // an invalid byte, as shown
                      KeptCase{"\xef\xbf\xbd\xef\xbf\xbd", FileCategory::all},
                      KeptCase{"\xe2\x90\x89"
                               "here",
                               FileCategory::all},                   // a tab, as shown
                      KeptCase{"w\xe2\x90\x8a", FileCategory::all},  // a newline, as shown
                      KeptCase{"l\xe2\x90\xa1_", FileCategory::all}, // delete, as shown
                      KeptCase{"kelvin", FileCategory::images},
                      KeptCase{"xq_", FileCategory::all},  // the end of a long name
                      KeptCase{"b_", FileCategory::other}, // "ab_" kept, "xa" then "b_" never
                      KeptCase{"4_", FileCategory::all}));

// A match ending right at the end of a chunk's text, whatever its length, or at the end of a
// row that ends a block of 64 bytes: kept as the name-by-name search keeps it.
TEST(KeptSet, MatchesAtTheEndOfTheTextForEveryLength) {
    const FileFilter filter(1);
    for (std::size_t length = 0; length < 140; ++length) {
        // The third name ends the text and is length % 64 + 1 bytes long, so at length 63 it fills
        // 64 bytes exactly. The second grows three times as fast and wraps at 150, which shifts
        // where the last name begins.
        const FileTable t = FileTable::fromItems({
            {"/d/" + std::string(length, 'y') + ".ab", 3, FileCategory::other},
            {"/d/" + std::string(length * 3 % 150, 'x') + "ab", 2, FileCategory::images},
            {"/d/" + std::string(length % 64, 'x') + "b", 1, FileCategory::images},
        });
        const std::optional<FoldedNames> folded = filter.fold(t);
        ASSERT_TRUE(folded);
        // "yab" matches nothing, because a dot separates the y's from "ab". The category images
        // drops the first row only, so matches in the two rows after it must still be assigned to
        // the right rows.
        for (const char *search : {"b", "ab", "yab", "x", "xb", "xab"}) {
            for (const FileCategory category : {FileCategory::all, FileCategory::images}) {
                const FilterQuery query{category, QString::fromLatin1(search)};
                const std::vector<std::string> expected = names(t, filter.run(t, query));
                for (const bool wide : {false, true}) {
                    FoldedNames::allowWideScan(wide);
                    ASSERT_EQ(names(t, filter.run(t, query, &*folded)), expected)
                        << search << " in names of " << length << (wide ? " (wide)" : "");
                }
            }
        }
    }
}

} // namespace
} // namespace moravik

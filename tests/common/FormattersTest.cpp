/*
 * Checks the text Formatters produces for byte sizes and for counts, with the separators of each
 * locale. One table of sizes feeds a parameterised test that formats every row in English and in
 * Spanish, while counts are checked by direct calls. A last test formats one size from several
 * threads at once. Locales are always passed in, so the results do not hang on the machine's own
 * settings.
 */
#include "common/Formatters.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace moravik {
namespace {

// The expected texts are decoded as UTF-8 and hold a no-break space between number and unit, so an
// ordinary space there would fail.
struct SizeCase {
    std::int64_t bytes;
    const char *english;
    const char *spanish;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SizeCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const SizeCase &c, std::ostream *os) {
    *os << c.bytes << " bytes";
}

class SizeText : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeText, InEnglishAndSpanish) {
    const auto &c = GetParam();
    EXPECT_EQ(Formatters::size(c.bytes, QLocale(QLocale::English, QLocale::UnitedStates)),
              QString::fromUtf8(c.english));
    EXPECT_EQ(Formatters::size(c.bytes, QLocale(QLocale::Spanish, QLocale::Spain)),
              QString::fromUtf8(c.spanish));
}

// Units step by 1,000, with no decimals for KB, one for MB and two for GB and TB. Rounding can
// change the unit: 999,949,999 is 999.949999 MB and stays 999.9 MB, while 999,950,000 rounds to
// 1,000.0 MB and so becomes 1 GB. TB is the last unit, so larger values grow and take group
// separators.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeText,
    ::testing::Values(
        // The documented examples.
        SizeCase{1000000, "1\u00a0MB", "1\u00a0MB"},
        SizeCase{1500000000, "1.5\u00a0GB", "1,5\u00a0GB"},
        SizeCase{123456789, "123.5\u00a0MB", "123,5\u00a0MB"},
        SizeCase{512000, "512\u00a0KB", "512\u00a0KB"},
        SizeCase{2000000000000000, "2,000\u00a0TB", "2000\u00a0TB"},
        // Under a kilobyte, and nothing: still kilobytes, never bytes.
        SizeCase{500, "1\u00a0KB", "1\u00a0KB"}, SizeCase{0, "0\u00a0KB", "0\u00a0KB"},
        SizeCase{499, "0\u00a0KB", "0\u00a0KB"},
        // Fraction digits by unit, trailing zeros dropped.
        SizeCase{1234567, "1.2\u00a0MB", "1,2\u00a0MB"},
        SizeCase{1050000, "1.1\u00a0MB", "1,1\u00a0MB"},
        SizeCase{1234567890, "1.23\u00a0GB", "1,23\u00a0GB"},
        SizeCase{1200000000, "1.2\u00a0GB", "1,2\u00a0GB"},
        SizeCase{4560000000000, "4.56\u00a0TB", "4,56\u00a0TB"},
        SizeCase{1999, "2\u00a0KB", "2\u00a0KB"},
        // Carry edges: a value that rounds to 1,000 of a unit is the next unit.
        SizeCase{999499, "999\u00a0KB", "999\u00a0KB"}, SizeCase{999999, "1\u00a0MB", "1\u00a0MB"},
        SizeCase{999949999, "999.9\u00a0MB", "999,9\u00a0MB"},
        SizeCase{999950000, "1\u00a0GB", "1\u00a0GB"},
        SizeCase{999995000000, "1\u00a0TB", "1\u00a0TB"},
        // Grouping above a thousand terabytes.
        SizeCase{12345678000000000, "12,345.68\u00a0TB", "12.345,68\u00a0TB"},
        SizeCase{-1500000000, "-1.5\u00a0GB", "-1,5\u00a0GB"},
        SizeCase{INT64_MAX, "9,223,372.04\u00a0TB", "9.223.372,04\u00a0TB"}));

TEST(CountText, GroupsDigitsByLocale) {
    EXPECT_EQ(Formatters::count(1234567, QLocale(QLocale::English, QLocale::UnitedStates)),
              "1,234,567");
    EXPECT_EQ(Formatters::count(1234567, QLocale(QLocale::Spanish, QLocale::Spain)), "1.234.567");
    EXPECT_EQ(Formatters::count(0, QLocale(QLocale::Spanish, QLocale::Spain)), "0");
    // Four digits stay ungrouped where the locale says so; longer numbers group fully.
    EXPECT_EQ(Formatters::count(1234, QLocale(QLocale::Spanish, QLocale::Spain)), "1234");
    EXPECT_EQ(Formatters::count(-1234567890, QLocale(QLocale::Spanish, QLocale::Spain)),
              "-1.234.567.890");
    // Indian grouping takes three digits from the right and then pairs, so a fixed step of three
    // would fail here.
    EXPECT_EQ(Formatters::count(1234567, QLocale(QLocale::Hindi, QLocale::India)), "12,34,567");
}

// Eight threads make 2,000 calls each, 16,000 in all, sharing a single const QLocale.
TEST(SizeText, IsTheSameFromManyThreadsAtOnce) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    std::vector<std::thread> threads;
    // Atomic because all the threads may add to it. Counting gives one final check instead of a
    // failure for each bad call.
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (Formatters::size(123456789, english) != QStringLiteral("123.5\u00a0MB"))
                    ++mismatches;
        });
    // The threads hold references to locals of this test, so they must finish before it returns
    // and before the count is read.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace moravik

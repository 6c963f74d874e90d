/*
 * Checks the arithmetic and the texts behind the home screen's bar, legend and volume cards by
 * handing plain numbers to HomeFigures. Segment widths and segment offsets are tested apart but
 * share an example: the widths expected from 100, 100, 200, 0, 0, 0 and 400 are the input of the
 * first offsets case. Tables drive the legend's columns and the occupied share of a volume, with
 * rows placed on both sides of a threshold and at the ends of the number range. The last tests fix
 * the order of colours, labels and icons, which other code reaches by position.
 */
#include "storage/HomeFigures.h"

#include "common/Formatters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace moravik {
namespace {

// Gives the size at position i the kind at position i. The index wraps at 7, so a longer list
// would repeat kinds instead of reading past the end.
std::vector<StorageCategory> sized(std::vector<std::int64_t> sizes) {
    std::vector<StorageCategory> out;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        out.push_back({allCases<StorageKind>[i % 7], sizes[i]});
    return out;
}

TEST(SegmentWidths, ProportionalToTheFullBarWidth) {
    // The 2-point gaps are not taken off: the widths add up to the bar's width.
    const auto w = HomeFigures::segmentWidths(sized({100, 100, 200, 0, 0, 0, 400}), 800);
    // The sizes add up to 800 on a bar of 800 points, so a width equals its size: 200 / 800 × 800
    // = 200.
    EXPECT_EQ(w, (std::vector<double>{100, 100, 200, 0, 0, 0, 400}));
}

TEST(SegmentWidths, AnyByteGetsTwoPointsAndAnEmptyCategoryNone) {
    const std::int64_t big = 400'000'000'000;
    const auto w = HomeFigures::segmentWidths(sized({1, big, 0, big, 0, 0, big}), 600);
    ASSERT_EQ(w.size(), 7u);
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[4], 0);
    // One third of 600. The 2 points given to the 1-byte category are not taken from the others,
    // which would leave about 199.3 here.
    EXPECT_NEAR(w[1], 200, 1e-6);
}

TEST(SegmentWidths, NothingMeasuredYetShowsNothing) {
    // The sizes total 0, so a bare size / total would give NaN, which is unequal to 0 and would
    // fail here. The unusable widths, negative and NaN, must come out as 0 too.
    for (double width : {0.0, 300.0, -5.0, std::nan("")})
        for (double x : HomeFigures::segmentWidths(sized({0, 0, 0, 0, 0, 0, 0}), width))
            EXPECT_EQ(x, 0) << width;
}

TEST(SegmentWidths, SizesNearTheLimitDoNotOverflow) {
    // Two such sizes do not fit in one std::int64_t when added, yet both must still get half of
    // the bar.
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const auto w = HomeFigures::segmentWidths(sized({max, max, 0, 0, 0, 0, 0}), 100);
    EXPECT_NEAR(w[0], 50, 1e-9);
    EXPECT_NEAR(w[1], 50, 1e-9);
}

// A visible segment starts 2 points after the end of the visible one before it. In the first case
// the third ends at 204 + 200 = 404, the empty ones stay at 404 without a gap, and the last starts
// at 406.
TEST(SegmentOffsets, VisibleSegmentsTwoPointsApartFromTheLeadingEdge) {
    struct Case {
        std::vector<double> widths;
        std::vector<double> offsets;
    } cases[] = {
        {{100, 100, 200, 0, 0, 0, 400}, {0, 102, 204, 404, 404, 404, 406}},
        {{0, 0, 50, 0, 2, 0, 0}, {0, 0, 0, 50, 52, 54, 54}}, // empty first ones add no gap
        {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
        {{}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HomeFigures::segmentOffsets(c.widths), c.offsets);
}

struct ColumnsCase {
    double width;
    int columns;
};

// GoogleTest finds this by argument-dependent lookup and prints the width instead of the raw bytes
// of the struct.
void PrintTo(const ColumnsCase &c, std::ostream *os) {
    *os << c.width << " points";
}

class LegendColumns : public ::testing::TestWithParam<ColumnsCase> {};

// n columns need 210n + 12(n − 1) points: 432 for two, 654 for three, 876 for four. Just below a
// threshold the count stays lower, and narrow, negative, NaN or infinite widths still give one
// column, so the legend never divides by zero columns.
TEST_P(LegendColumns, ColumnsOfAtLeast210PointsTwelveApart) {
    EXPECT_EQ(HomeFigures::legendColumns(GetParam().width), GetParam().columns) << GetParam().width;
}

INSTANTIATE_TEST_SUITE_P(
    Widths, LegendColumns,
    ::testing::Values(ColumnsCase{-10, 1}, ColumnsCase{0, 1}, ColumnsCase{209, 1},
                      ColumnsCase{210, 1}, ColumnsCase{431.9, 1}, ColumnsCase{432, 2},
                      ColumnsCase{653.9, 2}, ColumnsCase{654, 3}, ColumnsCase{875.9, 3},
                      ColumnsCase{876, 4}, ColumnsCase{std::nan(""), 1},
                      ColumnsCase{std::numeric_limits<double>::infinity(), 1}));

struct PercentCase {
    std::int64_t total;
    std::int64_t available;
    int percent;
    // Share of the bar to fill, from 0 to 1.
    double fill;
};

void PrintTo(const PercentCase &c, std::ostream *os) {
    *os << c.available << " of " << c.total << " available";
}

class VolumeNumbers : public ::testing::TestWithParam<PercentCase> {};

TEST_P(VolumeNumbers, PercentCutTowardZeroAndFillCapped) {
    const auto &c = GetParam();
    const VolumeInfo v{"/media/x", "x", c.total, c.available};
    // The percentage drops its fraction: 999 used of 1000 is 99.9 and gives 99.
    EXPECT_EQ(HomeFigures::occupiedPercent(v), c.percent);
    // With 1 byte available of kMax the fill rounds to 1.0 in a double while the percentage must
    // stay 99, so the percentage cannot simply be taken from the fill.
    EXPECT_NEAR(HomeFigures::usageFill(v), c.fill, 1e-12);
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeNumbers,
    ::testing::Values(PercentCase{1000, 1, 99, 0.999}, // 0.999 is 99, not 100
                      PercentCase{1000, 500, 50, 0.5}, //
                      PercentCase{1000, 0, 100, 1.0},  // full
                      PercentCase{100, 71, 29, 0.29},  // 0.29 × 100 is 28.999… in doubles
                      PercentCase{100, 100, 0, 0.0},   // empty
                      PercentCase{100, 250, 0, 0.0},   // available above total
                      PercentCase{kMax, 1, 99, 1.0},   // no overflow at the limit
                      PercentCase{0, 0, 0, 0.0}));

TEST(VolumeTexts, UsedOfTotalAndAvailableWithPercent) {
    // 500 − 80 = 420 GB used, and 420 / 500 is 84%.
    const VolumeInfo v{"/", "", 500'000'000'000, 80'000'000'000};
    for (const QLocale &locale :
         {QLocale(QLocale::English), QLocale(QLocale::Spanish, QLocale::Spain)}) {
        EXPECT_EQ(HomeFigures::usedOfTotal(v, locale),
                  QString("420\u00a0GB usados de 500\u00a0GB"));
        EXPECT_EQ(HomeFigures::availableAndOccupied(v, locale),
                  QString::fromUtf8("80\u00a0GB disponibles · 84% ocupado"));
    }
    // 1.5 has a decimal separator that depends on the locale, so the expected text is built with
    // Formatters.
    const VolumeInfo half{"/m", "m", 3'000'000'000, 1'500'000'000};
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    EXPECT_EQ(HomeFigures::usedOfTotal(half, es), Formatters::size(1'500'000'000, es) +
                                                      " usados de " +
                                                      Formatters::size(3'000'000'000, es));
}

TEST(VolumeTexts, NameFallbackAndIcon) {
    // The fallback stands in for an empty name; a name of "/" is kept as it is.
    EXPECT_EQ(HomeFigures::volumeName({"/", "", 1, 0}), QString("Disco del sistema"));
    EXPECT_EQ(HomeFigures::volumeName({"/", "/", 1, 0}), QString("/"));
    EXPECT_EQ(HomeFigures::volumeName({"/media/a", "Fotos", 1, 0}), QString("Fotos"));
    // A name may hold bytes that are not valid UTF-8, and line breaks. The readable start must
    // survive and the break must not. The literal is split after \xff because the d would
    // otherwise be read as another hex digit.
    EXPECT_EQ(HomeFigures::volumeName({"/media/a",
                                       "ba\xff"
                                       "d\n",
                                       1, 0})
                  .left(2),
              QString("ba"));
    EXPECT_FALSE(HomeFigures::volumeName({"/media/a",
                                          "ba\xff"
                                          "d\n",
                                          1, 0})
                     .contains('\n'));
    // The path decides the icon: "/" is the internal drive, and even /home counts as external.
    EXPECT_EQ(HomeFigures::volumeIcon({"/", "", 1, 0}), "internaldrive.fill");
    EXPECT_EQ(HomeFigures::volumeIcon({"/home", "", 1, 0}), "externaldrive.fill");
    EXPECT_EQ(HomeFigures::volumeIcon({"/media/ana/USB", "", 1, 0}), "externaldrive.fill");
}

TEST(Palette, FixedPerPositionAndRepeatingAfterSeven) {
    const std::vector<std::string_view> expected{"pink", "purple", "blue", "orange",
                                                 "mint", "red",    "gray", "pink"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(HomeFigures::colorName(i), expected[i]) << i;
    // 9 mod 7 = 2, the same colour as position 2.
    EXPECT_EQ(HomeFigures::colorIndex(9), 2u);
}

TEST(StorageKinds, LabelsAndIconsInTheirFixedOrder) {
    const std::vector<std::pair<std::string_view, std::string_view>> expected{
        {"Música", "music.note"},
        {"Vídeos", "film.fill"},
        {"Imágenes", "photo.fill"},
        {"Documentos", "doc.fill"},
        {"Descargas", "arrow.down.circle.fill"},
        {"Aplicaciones", "square.grid.2x2.fill"},
        {"Sistema y otros", "gearshape.2.fill"}};
    // Must hold before the loop, which indexes allCases by the length of the expected list.
    ASSERT_EQ(allCases<StorageKind>.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rawValue(allCases<StorageKind>[i]), expected[i].first);
        EXPECT_EQ(icon(allCases<StorageKind>[i]), expected[i].second);
    }
}

} // namespace
} // namespace moravik

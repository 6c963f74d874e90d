/*
 * Pins the Spanish sentences and the locale-formatted numbers that SpaceMapTexts returns. A table
 * of StatusCase rows drives one parameterised test of the status line; plain tests cover the
 * metric values, the subtitle and the texts of an imported analysis. The locale handed in decides
 * how numbers look, not the language of the sentence. Sizes of 0 bytes are compared with
 * Formatters::size rather than spelled out, so their wording is not fixed here.
 */
#include "spacemap/SpaceMapTexts.h"

#include "common/Formatters.h"

#include <gtest/gtest.h>

namespace moravik {
namespace {

const QLocale spanish(QLocale::Spanish, QLocale::Spain);
const QLocale english(QLocale::English, QLocale::UnitedStates);

struct StatusCase {
    bool isScanning;
    std::int64_t scanned, skipped;
    QLocale locale;
    // UTF-8 with accents, an ellipsis and no-break spaces; the test decodes it with fromUtf8
    // before comparing.
    const char *text;
};

class StatusLine : public ::testing::TestWithParam<StatusCase> {};

// While scanning, the scanned count shows, grouped by the locale, and the 7 skipped in the first
// row leave no trace. Afterwards the skipped count shows, ungrouped: 1234567 reads the same in
// both locales.
TEST_P(StatusLine, GroupedWhileScanningPlainAfter) {
    const auto c = GetParam();
    EXPECT_EQ(SpaceMapTexts::status(c.isScanning, c.scanned, c.skipped, c.locale),
              QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatusLine,
    ::testing::Values(StatusCase{true, 0, 7, english, "Analizando… 0\u00a0archivos"},
                      StatusCase{true, 1234567, 0, english, "Analizando… 1,234,567\u00a0archivos"},
                      StatusCase{true, 12345, 0, spanish, "Analizando… 12.345\u00a0archivos"},
                      StatusCase{false, 1234567, 1, english,
                                 "Análisis completado · 1\u00a0elementos no accesibles"},
                      StatusCase{false, 0, 1234567, english,
                                 "Análisis completado · 1234567\u00a0elementos no accesibles"},
                      StatusCase{false, 0, 1234567, spanish,
                                 "Análisis completado · 1234567\u00a0elementos no accesibles"}));

TEST(MetricValues, EmptyScanShowsZeroSizeZeroFilesAndADash) {
    EXPECT_EQ(SpaceMapTexts::analysedSize(0, english), Formatters::size(0, english));
    EXPECT_EQ(SpaceMapTexts::fileCount(0, english), QStringLiteral("0"));
    // No largest file gives a dash, while a largest file of 0 bytes, tested below, is a real
    // answer and gives a size.
    EXPECT_EQ(SpaceMapTexts::largestFile(std::nullopt, english), QStringLiteral("—"));
}

TEST(MetricValues, CountsAreGroupedSizesFormatted) {
    EXPECT_EQ(SpaceMapTexts::fileCount(1234567, english), QStringLiteral("1,234,567"));
    // Sizes use decimal units: 1500000000 / 10^9 = 1.5.
    EXPECT_EQ(SpaceMapTexts::largestFile(1500000000, english), QStringLiteral("1.5\u00a0GB"));
    EXPECT_EQ(SpaceMapTexts::largestFile(0, english), Formatters::size(0, english));
}

TEST(HeaderTexts, SubtitleIsThePathOrTheInvitation) {
    EXPECT_EQ(SpaceMapTexts::subtitle(std::nullopt),
              QStringLiteral("Elige una carpeta para empezar"));
    EXPECT_EQ(SpaceMapTexts::subtitle(QStringLiteral("/home/ana")), QStringLiteral("/home/ana"));
}

TEST(HeaderTexts, AnImportedAnalysisSaysSoWhileReadAndAfter) {
    // The flag says whether the analysis is still being read.
    EXPECT_EQ(SpaceMapTexts::importedSubtitle(QStringLiteral("/tmp/srv.json"), true),
              QStringLiteral("Abriendo el an\u00e1lisis /tmp/srv.json\u2026"));
    EXPECT_EQ(SpaceMapTexts::importedSubtitle(QStringLiteral("/srv"), false),
              QStringLiteral("/srv \u00b7 an\u00e1lisis importado"));
    EXPECT_EQ(SpaceMapTexts::importStatus(12345, QLocale(QLocale::Spanish, QLocale::Spain)),
              QStringLiteral("Leyendo el an\u00e1lisis\u2026 12.345\u00a0elementos"));
}

} // namespace
} // namespace moravik

/*
 * Checks that icon names lead to files compiled into the Qt resources, starting once from the
 * names that screens and file categories use and once from the table's own entries. Both tests
 * take a URL from Symbols::source() and look for its path under the ":" resource prefix.
 */
#include "common/IconTable.h"
#include "app/theme/Symbols.h"
#include "spacemap/FileCategory.h"

#include <QFile>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace moravik {
namespace {

// Every symbol the screens name, those of the later screens included.
const char *const screenSymbols[] = {
    "house.fill",
    "circle.grid.2x2.fill",
    "sparkles",
    "lock.shield.fill",
    "folder",
    "magnifyingglass",
    "externaldrive.fill",
    "internaldrive.fill",
    "doc.on.doc.fill",
    "arrow.up.right.circle.fill",
    "circle.grid.cross",
    "checkmark.square.fill",
    "square",
    "trash.fill",
    "checkmark.shield.fill",
    "arrow.clockwise",
};

TEST(IconTable, EverySymbolOfTheScreensAndCategoriesHasAGlyphInTheResources) {
    std::set<std::string> symbols(std::begin(screenSymbols), std::end(screenSymbols));
    for (const FileCategory c : allCases<FileCategory>)
        symbols.insert(std::string(icon(c)));
    const Symbols lookup;
    for (const std::string &symbol : symbols) {
        SCOPED_TRACE(symbol);
        const QUrl url = lookup.source(QString::fromStdString(symbol));
        // Stops the test here, since the path of an invalid URL would say nothing about the
        // resources.
        ASSERT_TRUE(url.isValid());
        EXPECT_TRUE(QFile::exists(QLatin1Char(':') + url.path()));
    }
}

TEST(IconTable, EveryEntryIsCopiedAndUnknownNamesDrawNothing) {
    const Symbols lookup;
    // A symbol listed twice with different glyphs would fail here, because glyph() can return just
    // one of them.
    for (const auto &entry : IconTable::entries()) {
        EXPECT_EQ(IconTable::glyph(entry.symbol), entry.glyph) << entry.symbol;
        const QUrl url = lookup.source(QString::fromUtf8(entry.symbol.data(), entry.symbol.size()));
        EXPECT_TRUE(QFile::exists(QLatin1Char(':') + url.path())) << entry.glyph;
    }
    // "house.fill" is a known symbol, so this shows that a mere prefix of one finds nothing.
    EXPECT_TRUE(lookup.source(QStringLiteral("house")).isEmpty());
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/Moravik/Theme/AppIcon21.svg")));
}

} // namespace
} // namespace moravik

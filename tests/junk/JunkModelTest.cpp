// Kinds, items and the name rules and texts that the scanner and the screen share.

#include "junk/JunkItem.h"
#include "junk/JunkKind.h"
#include "junk/JunkScanner.h"
#include "junk/NameMatching.h"
#include "junk/NameMatching.h"
#include "junk/JunkTexts.h"
#include "platform/Places.h"
#include "common/Formatters.h"
#include "common/DisplayText.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <unordered_set>

namespace moravik {
namespace {

// Field by field: GCC 12 at -O3 takes a braced JunkItem's inherited path for uninitialised.
JunkItem junkItem(std::string path, std::int64_t size, JunkKind kind, std::string origin,
                  bool safeForBulk) {
    // The identity is not a parameter and keeps its default, so a test that needs one sets it
    // afterwards.
    JunkItem item;
    item.path = std::move(path);
    item.size = size;
    item.kind = kind;
    item.origin = std::move(origin);
    item.isSafeForBulk = safeForBulk;
    return item;
}

// The rows stand in the order of allCases, so a kind that is added, removed or moved fails here
// until the table follows.
TEST(JunkKind, LabelsIconsAndBulkSafetyInDeclarationOrder) {
    struct Row {
        JunkKind kind;
        const char *label, *icon;
        bool safe;
    };
    const Row rows[] = {
        {JunkKind::cache, "Cach\u00e9", "shippingbox.fill", true},
        {JunkKind::log, "Registro", "doc.text.fill", true},
        {JunkKind::temporary, "Temporal", "clock.fill", true},
        {JunkKind::leftover, "Posible resto", "puzzlepiece.extension.fill", false},
    };
    // This has to stop the test: the loop indexes allCases by row number, and a shorter list would
    // be read past its end.
    ASSERT_EQ(allCases<JunkKind>.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].label);
        EXPECT_EQ(allCases<JunkKind>[i], rows[i].kind);
        // The raw value is also visible text: rowDetail, tested below, starts with the same label.
        EXPECT_EQ(rawValue(rows[i].kind), rows[i].label);
        EXPECT_EQ(icon(rows[i].kind), rows[i].icon);
        EXPECT_EQ(isSafeForBulk(rows[i].kind), rows[i].safe);
    }
}

// The byte \xe9 on its own is not valid UTF-8. The id and the name must hand it back unchanged,
// since a replaced byte would name another file.
TEST(JunkItem, IdentityNameAndEqualityCoverEveryField) {
    JunkItem item = junkItem("/home/u/.cache/caf\xe9 x", 4096, JunkKind::cache, "caf\xe9 x", true);
    // The chain must not be empty, because variants[5] changes its last entry.
    item.identity = FileSystem::PathIdentity{"/home/u", {{1, 2}, {1, 3}, {1, 4}}};
    EXPECT_EQ(item.id(), "/home/u/.cache/caf\xe9 x");
    EXPECT_EQ(item.name(), "caf\xe9 x");
    // The URL is encoded byte by byte: 0xE9 becomes %E9 and the space %20, while the slashes stay.
    EXPECT_EQ(item.url(), "file:///home/u/.cache/caf%E9%20x");

    // One copy for each field, each differing from the item in that field alone. A field added to
    // JunkItem needs its own copy here, or equality could ignore it unnoticed.
    std::vector<JunkItem> variants(6, item);
    variants[0].path += "2";
    variants[1].size += 1;
    variants[2].kind = JunkKind::log;
    variants[3].origin = "other";
    variants[4].isSafeForBulk = false;
    variants[5].identity.chain.back().inode = 5;
    for (const JunkItem &v : variants)
        EXPECT_NE(v, item);
    // Without this, a comparison that called all pairs different would pass the loop above.
    EXPECT_EQ(JunkItem(item), item);
}

struct NameCase {
    const char *in;
    const char *out;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase. Failures then show the input text instead of the bytes of the struct.
void PrintTo(const NameCase &c, std::ostream *os) {
    *os << '"' << c.in << '"';
}

class OriginName : public ::testing::TestWithParam<NameCase> {};

// "Registro" is the fallback passed in, and it comes back when nothing is left after the last dot.
TEST_P(OriginName, LastDotPieceWithoutComOrTheFallback) {
    EXPECT_EQ(JunkScanner::originName(GetParam().in, "Registro"), GetParam().out);
}

// The "com." is removed first and the last piece is taken afterwards. "com.example.Editor" becomes
// "example.Editor", then "Editor". "telecom.x" loses its inner "com." and becomes "telex", which
// has no dot left and is returned whole. "archive." ends in an empty piece and "com." in an empty
// text, so both give the fallback.
INSTANTIATE_TEST_SUITE_P(
    Examples, OriginName,
    ::testing::Values(NameCase{"com.example.Editor", "Editor"}, NameCase{"Browser", "Browser"},
                      NameCase{"org.example.mail", "mail"}, NameCase{"install.log", "log"},
                      NameCase{"system.log", "log"}, NameCase{"archive.", "Registro"},
                      NameCase{"com.", "Registro"},
                      // "com." goes anywhere, not only at the start
                      NameCase{"a.com.b", "b"}, NameCase{"telecom.x", "telex"},
                      NameCase{"caf\xe9.d", "d"}, NameCase{"caf\xe9", "caf\xe9"}));

class Normalized : public ::testing::TestWithParam<NameCase> {};

TEST_P(Normalized, LowerCaseLettersAndNumbersOfAnyScript) {
    EXPECT_EQ(NameMatching::normalized(GetParam().in), QString::fromUtf8(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Normalized,
    ::testing::Values(
        NameCase{"Foo Bar-2.app", "foobar2app"}, NameCase{"app_name.v2", "appnamev2"},
        NameCase{"\u00c9DITEUR", "\u00e9diteur"},
        NameCase{"\u0391\u03b8\u03ae\u03bd\u03b1", "\u03b1\u03b8\u03ae\u03bd\u03b1"},
        NameCase{"\u65e5\u672c\u8a9e \u30a2\u30d7\u30ea", "\u65e5\u672c\u8a9e\u30a2\u30d7\u30ea"},
        NameCase{"\u0661\u0662\u0663-x", "\u0661\u0662\u0663x"}, // Arabic-Indic digits
        NameCase{"ok\U0001F600\u00a9\u2122!", "ok"},             // symbols go
        NameCase{"\U0001D400bc", "\U0001D400bc"},                // a letter outside the BMP stays
        NameCase{"caf\xe9", "caf"},                              // an invalid byte is no letter
        NameCase{"", ""}));

// The expected lengths are what a reader would count. U+1D400 followed by "bc" takes four UTF-16
// units but counts as three, and the six jamo combine into two syllables.
TEST(PerceivedLength, CountsGraphemeClustersNotCodeUnits) {
    struct Case {
        const char *text;
        qsizetype length;
    };
    const Case cases[] = {
        {"foo", 3},
        {"foob", 4},
        {"\U0001D400bc", 3},                         // a surrogate pair is one character
        {"\u1112\u1161\u11ab\u1100\u116e\u11a8", 2}, // two Hangul syllables in six jamo
        {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NameMatching::perceivedLength(QString::fromUtf8(c.text)), c.length) << c.text;
}

TEST(JunkTexts, RowAndAlertTexts) {
    // The row name comes from the last part of the path, the detail from the kind's label and the
    // origin.
    const JunkItem cache = junkItem("/c/com.example.Editor", 1, JunkKind::cache, "Editor", true);
    EXPECT_EQ(JunkTexts::rowDetail(cache), QString::fromUtf8("Cach\u00e9 \u00b7 Editor"));
    EXPECT_EQ(JunkTexts::rowName(cache), QStringLiteral("com.example.Editor"));

    const JunkItem odd = junkItem("/d/caf\xe9\nx", 1, JunkKind::leftover,
                                  "Aplicaci\u00f3n no encontrada: caf\xe9\nx", false);
    // The expectation goes through displayText as well, so it does not fix how the odd byte is
    // drawn. The line-break check below pins down the part that matters for a one-line row.
    EXPECT_EQ(JunkTexts::rowName(odd), displayText("caf\xe9\nx"));
    EXPECT_EQ(JunkTexts::rowDetail(odd),
              QString::fromUtf8("Posible resto \u00b7 Aplicaci\u00f3n no encontrada: ") +
                  displayText("caf\xe9\nx"));
    EXPECT_FALSE(JunkTexts::rowName(odd).contains(QLatin1Char('\n')));

    // There is no singular form: a count of 1 still gets "elementos". The no-break space keeps the
    // number and its noun on the same line.
    EXPECT_EQ(JunkTexts::confirmationMessage(1),
              QString::fromUtf8("\u00bfMover 1\u00a0elementos a la Papelera?"));
    EXPECT_EQ(JunkTexts::confirmationMessage(5000),
              QString::fromUtf8("\u00bfMover 5000\u00a0elementos a la Papelera?"));
    // The amount is built with Formatters::size, so a change of number format does not break this
    // test, but a change of wording does.
    EXPECT_EQ(JunkTexts::confirmationInformative(1'500'000),
              QString::fromUtf8("Liberar\u00e1s aproximadamente ") + Formatters::size(1'500'000) +
                  QString::fromUtf8(" cuando vac\u00edes la Papelera; hasta entonces podr\u00e1s "
                                    "recuperarlos desde ella."));
    EXPECT_EQ(JunkTexts::confirmButton(), QStringLiteral("Limpiar"));
    EXPECT_EQ(JunkTexts::cancelButton(), QStringLiteral("Cancelar"));
    // The argument counts the items that could not be moved, so zero means complete success.
    EXPECT_EQ(JunkTexts::cleanResult(0), QStringLiteral("Limpieza completada."));
    EXPECT_EQ(JunkTexts::cleanResult(1),
              QStringLiteral("Limpieza parcial: 1\u00a0elementos no se pudieron mover."));
    EXPECT_EQ(JunkTexts::cleanResult(1234),
              QStringLiteral("Limpieza parcial: 1234\u00a0elementos no se pudieron mover."));
}

TEST(JunkTexts, CountsStayPlainDigitsInASpanishLocale) {
    // A default-constructed QLocale takes the current default, so it must be made before
    // setDefault changes it.
    const QLocale previous;
    // Five digits are needed to see a difference: Spanish usage groups 12345 as 12.345 but leaves
    // four-digit numbers ungrouped.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(JunkTexts::confirmationMessage(12345),
              QString::fromUtf8("\u00bfMover 12345\u00a0elementos a la Papelera?"));
    EXPECT_EQ(JunkTexts::cleanResult(12345),
              QStringLiteral("Limpieza parcial: 12345\u00a0elementos no se pudieron mover."));
    // The default locale belongs to the whole process, and later tests would inherit the Spanish
    // one. The checks above are EXPECTs, so a failing one still reaches this line.
    QLocale::setDefault(previous);
}

TEST(JunkTexts, WhatAScanLeftOutIsNamedFromTheHomeFolderAndBounded) {
    // The home folder is asked for at run time, so the "~" in the expected texts holds for
    // whichever account runs the test.
    const std::string home = Places::homeFolder();
    const std::string cache = home + "/.cache";
    const std::string longPlace = "/media/" + std::string(200, 'x') + "/caf\xe9\nx";
    // The two arguments give independent sentences, joined by a space when both apply and empty
    // when neither does. One place has its own singular wording. Up to three places are named and
    // the rest are counted: of five, /a, /b and /c appear, followed by "2 más".
    struct Case {
        std::vector<std::string> places;
        bool leftovers;
        QString text;
    } cases[] = {
        {{}, false, QString()},
        {{cache},
         false,
         QString::fromUtf8("No se ha analizado \u00ab~/.cache\u00bb: su disco no responde.")},
        {{},
         true,
         QString::fromUtf8("No se buscan posibles restos: una carpeta de programas no responde.")},
        {{cache, "/tmp/a"},
         true,
         QString::fromUtf8("No se han analizado 2\u00a0carpetas cuyo disco no responde: "
                           "\u00ab~/.cache\u00bb y \u00ab/tmp/a\u00bb. No se buscan posibles "
                           "restos: una carpeta de programas no responde.")},
        {{"/a", "/b", "/c", "/d", "/e"},
         false,
         QString::fromUtf8("No se han analizado 5\u00a0carpetas cuyo disco no responde: "
                           "\u00ab/a\u00bb, \u00ab/b\u00bb, \u00ab/c\u00bb y 2\u00a0m\u00e1s.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JunkTexts::leftOut(c.places, c.leftovers), c.text) << c.text.toStdString();

    // A name that is not UTF-8, with a line break, in a place of any length: one bounded line.
    const QString odd = JunkTexts::leftOut({longPlace}, false);
    EXPECT_FALSE(odd.contains(QLatin1Char('\n')));
    // The path alone has 214 bytes (7 + 200 + 7), so staying under 120 characters with the
    // sentence around it proves that it was shortened.
    EXPECT_LT(odd.size(), 120);
    // Shortening must keep the start of the path, which tells the user which disk is meant.
    EXPECT_TRUE(odd.contains(QStringLiteral("/media/xxx")));
}

} // namespace
} // namespace moravik

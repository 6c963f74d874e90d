/*
 * Checks how paths are taken apart as plain bytes and how text is prepared for the screen. The
 * table cases send one path through four splitting calls and compare the results byte for byte, so
 * a name that is not valid UTF-8 must come through unchanged. The display tests turn bytes into
 * QString, where lengths count UTF-16 units and a character outside the basic plane takes two. The
 * tests share no state.
 */
#include "common/DisplayText.h"
#include "platform/PathBytes.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace moravik {
namespace {

struct PathCase {
    std::string path, last, parent, extension, withoutExtension;
};

// GoogleTest finds this through the namespace of PathCase, so the two must stay together.
// PrintToString escapes unprintable bytes, which keeps a path with a stray byte or a newline
// readable in a failure.
void PrintTo(const PathCase &c, std::ostream *os) {
    *os << ::testing::PrintToString(c.path);
}

class PathOperations : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathOperations, SplitTheLastComponentAsBytes) {
    const auto &c = GetParam();
    EXPECT_EQ(PathBytes::lastComponent(c.path), c.last);
    EXPECT_EQ(PathBytes::parentPath(c.path), c.parent);
    EXPECT_EQ(PathBytes::extension(c.path), c.extension);
    EXPECT_EQ(PathBytes::deletingExtension(c.path), c.withoutExtension);
}

// Only the last dot counts, so backup.tar.gz gives gz and leaves backup.tar. A dot at the start of
// a name begins no extension; one at the end gives an empty extension yet is still dropped. A
// trailing slash is skipped when finding the name and the parent, but deletingExtension leaves it.
INSTANTIATE_TEST_SUITE_P(
    Table, PathOperations,
    ::testing::Values(PathCase{"/Users/ana/Movies/trip.mov", "trip.mov", "/Users/ana/Movies", "mov",
                               "/Users/ana/Movies/trip"},
                      PathCase{"/a/backup.tar.gz", "backup.tar.gz", "/a", "gz", "/a/backup.tar"},
                      PathCase{"/a/README", "README", "/a", "", "/a/README"},
                      PathCase{"/a/.zip", ".zip", "/a", "", "/a/.zip"},
                      PathCase{"/a/archive.", "archive.", "/a", "", "/a/archive"},
                      PathCase{"/top", "top", "/", "", "/top"}, PathCase{"/", "/", "/", "", "/"},
                      PathCase{"/a/dir/", "dir", "/a", "", "/a/dir/"},
                      PathCase{"/a/caf\xff.PNG", "caf\xff.PNG", "/a", "PNG", "/a/caf\xff"},
                      PathCase{"/a/line\nbreak.txt", "line\nbreak.txt", "/a", "txt",
                               "/a/line\nbreak"}));

TEST(FileUri, PercentEncodesEveryByteThatIsNotUnreserved) {
    // The í is two bytes, C3 AD, and each is escaped by itself; the slashes stay as they are.
    EXPECT_EQ(PathBytes::fileUri("/home/ana/Vídeos/a b.mp4"),
              "file:///home/ana/V%C3%ADdeos/a%20b.mp4");
    EXPECT_EQ(PathBytes::fileUri("/tmp/\xff\n%#?"), "file:///tmp/%FF%0A%25%23%3F");
}

TEST(DisplayText, ShowsBrokenBytesAndControlsHarmlessly) {
    EXPECT_EQ(displayText("Vídeos"), QString::fromUtf8("Vídeos"));
    EXPECT_EQ(displayText("caf\xff.txt"), QString::fromUtf8("caf\uFFFD.txt"));
    // A control character is shown by the symbol at U+2400 plus its code: 0x0A becomes U+240A and
    // 0x09 becomes U+2409.
    EXPECT_EQ(displayText("a\nb\tc"), QString::fromUtf8("a\u240Ab\u2409c"));
    // An overlong encoding of "/" and a lone surrogate are not valid UTF-8.
    EXPECT_EQ(displayText("\xC0\xAF"), QString::fromUtf8("\uFFFD\uFFFD"));
    // Three bad bytes give three replacement characters, not one for the whole sequence.
    EXPECT_EQ(displayText("\xED\xA0\x80"), QString::fromUtf8("\uFFFD\uFFFD\uFFFD"));
    EXPECT_EQ(displayText("\xF0\x9F\x98\x80"), QString::fromUtf8("\U0001F600"));
}

TEST(DisplayText, ALongTextKeepsItsBeginningAndItsReason) {
    const QString path = QStringLiteral("/var/tmp/") + QString(31000, QLatin1Char('d'));
    const QString message =
        QStringLiteral("Error al mover ") + path + QStringLiteral(": File name too long");
    const QString shown = shortenedInTheMiddle(message, 400);
    EXPECT_EQ(shown.size(), 400);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Error al mover /var/tmp/")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral(": File name too long")));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_EQ(shortenedInTheMiddle(QStringLiteral("corto"), 400), QStringLiteral("corto"));
    // A character outside the basic plane is never cut in two.
    const QString faces = QString::fromUtf8("\U0001F600").repeated(300);
    for (const qsizetype limit : {9, 10, 11}) {
        const QString cut = shortenedInTheMiddle(faces, limit);
        // The result may be shorter than the limit: with 10, the ellipsis takes one unit and the 9
        // left cannot be filled with two-unit characters.
        EXPECT_LE(cut.size(), limit);
        EXPECT_FALSE(cut.contains(QChar(0xFFFD)));
        EXPECT_FALSE(cut.front().isLowSurrogate());
        EXPECT_FALSE(cut.back().isHighSurrogate());
        const QString right = cut.mid(cut.indexOf(QChar(0x2026)) + 1);
        EXPECT_FALSE(right.isEmpty() || right.front().isLowSurrogate()) << limit;
    }
}

TEST(DisplayText, ALongWordGetsPlacesToBreakAndShortOnesStayAsTheyAre) {
    const QString name = QString(100, QLatin1Char('n'));
    const QString shown =
        breakableText(QStringLiteral("¿Mover “") + name + QStringLiteral("”?"), 40);
    // Without the zero-width spaces the text must be the original again: breaks are added and
    // nothing is replaced.
    QString withoutBreaks = shown;
    withoutBreaks.remove(QChar(0x200B));
    EXPECT_EQ(withoutBreaks, QStringLiteral("¿Mover “") + name + QStringLiteral("”?"));
    for (const QString &piece : shown.split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]"))))
        EXPECT_LE(piece.size(), 40) << piece.toStdString();
    EXPECT_EQ(breakableText(QStringLiteral("Mover a la papelera"), 40),
              QStringLiteral("Mover a la papelera"));
    const QString faces = QString::fromUtf8("\U0001F600").repeated(30);
    EXPECT_FALSE(breakableText(faces, 5).contains(
        QRegularExpression(QStringLiteral("[\\x{D800}-\\x{DBFF}]\\x{200B}"))));
}

} // namespace
} // namespace moravik

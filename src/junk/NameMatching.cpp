/*
 * Reduces names to a comparable form and measures text by grapheme cluster, with no state kept
 * between calls.
 */
#include "junk/NameMatching.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <string>

namespace moravik::NameMatching {

QString normalized(std::string_view name) {
    const QString lower =
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower();
    std::u32string kept;
    // Walking UCS-4 tests a character beyond the 16-bit range whole, not as two surrogates, which
    // are not letters.
    for (const char32_t c : lower.toUcs4())
        if (QChar::isLetterOrNumber(c))
            kept.push_back(c);
    return QString::fromUcs4(kept.data(), static_cast<qsizetype>(kept.size()));
}

qsizetype perceivedLength(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace moravik::NameMatching

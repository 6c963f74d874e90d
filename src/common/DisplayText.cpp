/*
 * Decodes bytes into text for the screen, and shortens or pads text already decoded. displayText
 * walks the bytes with shownCodePointAt, which advances by decodeUtf8's length, or by one byte
 * when that is 0, so the loop ends whatever the input. shortenedInTheMiddle and breakableText
 * count UTF-16 units and take care not to split surrogate pairs.
 */
#include "common/DisplayText.h"

#include <algorithm>

namespace moravik {

namespace {

// The length of the valid UTF-8 sequence at s[i], with its code point in `cp`; 0 when the byte
// there starts none.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t &cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t len;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        // `min` is the smallest code point that needs this length; anything below it is an
        // overlong form, such as C0 80 for 0, and is refused at the end.
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

std::size_t shownCodePointAt(std::string_view bytes, std::size_t i, char32_t &cp) {
    const std::size_t len = decodeUtf8(bytes, i, cp);
    if (len == 0) {
        cp = 0xFFFD;
        return 1;
    }
    // The symbols follow the order of the controls, so 0x0A gives U+240A; delete has its own at
    // U+2421.
    if (cp < 0x20)
        cp = 0x2400 + cp;
    else if (cp == 0x7F)
        cp = 0x2421;
    return len;
}

QString shortenedInTheMiddle(const QString &text, qsizetype limit) {
    if (text.size() <= limit || limit < 3)
        return text;
    // One unit is kept for the ellipsis and the tail gets any odd one: a limit of 10 gives a head
    // of 4 and a tail of 5.
    qsizetype head = (limit - 1) / 2;
    qsizetype tail = limit - 1 - head;
    // Never cut a character given as a surrogate pair in two.
    if (text.at(head).isLowSurrogate())
        --head;
    if (text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

QString breakableText(const QString &text, qsizetype run) {
    QString out;
    out.reserve(text.size() + text.size() / std::max<qsizetype>(run, 1));
    qsizetype sinceSpace = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        out.append(c);
        sinceSpace = c.isSpace() ? 0 : sinceSpace + 1;
        // Never between the two halves of a surrogate pair.
        if (run > 0 && sinceSpace >= run && !c.isHighSurrogate()) {
            out.append(QChar(0x200B));
            sinceSpace = 0;
        }
    }
    return out;
}

QString textOf(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString displayText(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        i += shownCodePointAt(bytes, i, cp);
        // Above U+FFFF a code point takes two UTF-16 units, which one QChar cannot hold.
        if (cp > 0xFFFF)
            out.append(QString::fromUcs4(&cp, 1));
        else
            out.append(QChar(static_cast<char16_t>(cp)));
    }
    return out;
}

} // namespace moravik

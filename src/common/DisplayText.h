#pragma once
// The one conversion of file-name bytes into text for the screen.

#include <QString>
#include <string_view>

namespace moravik {

// Valid UTF-8 is decoded; each invalid byte becomes U+FFFD and control characters (a newline or
// tab in a name) become visible symbols, so a name can never break a row or fake another line.
QString displayText(std::string_view bytes);

// `text` itself when it has at most `limit` characters; else its beginning and its end with "…"
// between, `limit` characters in all. An error text names the file first and gives the reason
// last, so both stay readable when a path thousands of characters long sits in the middle.
QString shortenedInTheMiddle(const QString &text, qsizetype limit);

// `text` with a zero-width space after every `run` characters that no space interrupts, so a
// widget that wraps at word boundaries (a QMessageBox) can also break a long name or path.
QString breakableText(const QString &text, qsizetype run);

// The program's own texts (labels, symbol names), which are UTF-8 by construction.
QString textOf(std::string_view utf8);

// What displayText shows for the bytes from bytes[i] (i < bytes.size()): the code point in `cp`,
// and how many bytes it stands for (1 at least). A valid UTF-8 sequence is decoded; a byte that
// starts none (overlong forms and surrogates included) becomes U+FFFD; a control character
// becomes its symbol in the Control Pictures block (a newline ␊, a tab ␉, delete ␡).
std::size_t shownCodePointAt(std::string_view bytes, std::size_t i, char32_t &cp);

} // namespace moravik

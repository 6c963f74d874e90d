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

// The length of the valid UTF-8 sequence at bytes[i], with its code point in `cp`; 0 when the
// byte there starts none (overlong forms and surrogates included). displayText decodes so.
std::size_t decodeUtf8(std::string_view bytes, std::size_t i, char32_t &cp);

} // namespace moravik

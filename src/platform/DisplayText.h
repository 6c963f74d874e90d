#pragma once
// The one conversion of file-name bytes into text for the screen.

#include <QString>
#include <string_view>

namespace moravik {

// Valid UTF-8 is decoded; each invalid byte becomes U+FFFD and control characters (a newline or
// tab in a name) become visible symbols, so a name can never break a row or fake another line.
QString displayText(std::string_view bytes);

} // namespace moravik

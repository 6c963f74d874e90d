#pragma once
// How a folder's name and an installed application's name are compared: both normalised, and
// measured in the characters a reader sees.

#include <QString>
#include <string_view>

namespace moravik::NameMatching {

// Lower case (Unicode mapping), then only letters and numbers of any script. Invalid UTF-8
// bytes count as neither.
QString normalized(std::string_view name);

// User-perceived characters (grapheme clusters).
qsizetype perceivedLength(const QString &text);

} // namespace moravik::NameMatching

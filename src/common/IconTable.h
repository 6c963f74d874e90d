#pragma once
// The symbol names the screens use, mapped onto Debian's bootstrap-icons glyphs. The build copies
// exactly the glyphs named here into the program's resources (it reads this table's file).

#include <optional>
#include <span>
#include <string_view>

namespace moravik::iconTable {

struct Entry {
    std::string_view symbol; // the name the views use, e.g. "house.fill"
    std::string_view glyph;  // the bootstrap-icons file name without ".svg"
};

std::span<const Entry> entries();
std::optional<std::string_view> glyph(std::string_view symbol);

} // namespace moravik::iconTable

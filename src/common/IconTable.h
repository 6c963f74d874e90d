#pragma once
// The symbol names the screens use, mapped onto Debian's bootstrap-icons glyphs. The pairs live in
// icons.txt, which the build also reads to copy exactly those glyphs into the resources.

#include <optional>
#include <span>
#include <string_view>

namespace moravik::IconTable {

struct Entry {
    std::string_view symbol; // the name the views use, e.g. "house.fill"
    std::string_view glyph;  // the bootstrap-icons file name without ".svg"
};

std::span<const Entry> entries();
std::optional<std::string_view> glyph(std::string_view symbol);

} // namespace moravik::IconTable

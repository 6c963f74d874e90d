/*
 * Looks symbol names up in a table fixed at compile time.
 */
#include "common/IconTable.h"

#include <algorithm>
#include <array>

namespace moravik::IconTable {

namespace {

// The pairs of icons.txt, one Entry{"symbol", "glyph"} each.
constexpr std::array table{
#include "common/IconEntries.inc"
};

} // namespace

// The span views the static table, so it stays valid while the program runs.
std::span<const Entry> entries() {
    return table;
}

// A linear search: of two pairs with the same symbol, the first wins.
std::optional<std::string_view> glyph(std::string_view symbol) {
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const Entry &e) { return e.symbol == symbol; });
    if (it == table.end())
        return std::nullopt;
    return it->glyph;
}

} // namespace moravik::IconTable

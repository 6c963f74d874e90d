/*
 * Answers a junk kind's label, icon and bulk-clean flag from one constant table.
 */
#include "junk/JunkKind.h"

namespace moravik::junkKind {

namespace {
struct Row {
    std::string_view raw, icon;
    bool safe;
};
// Row order must match JunkKind's enumerators, since the value is the index: leftover, 3, reads
// the fourth row.
constexpr std::array<Row, 4> kRows = {{
    {"Cach\u00e9", "shippingbox.fill", true},
    {"Registro", "doc.text.fill", true},
    {"Temporal", "clock.fill", true},
    {"Posible resto", "puzzlepiece.extension.fill", false},
}};
const Row &row(JunkKind k) {
    return kRows[static_cast<std::size_t>(k)];
}
} // namespace

std::string_view rawValue(JunkKind k) {
    return row(k).raw;
}
std::string_view icon(JunkKind k) {
    return row(k).icon;
}
bool isSafeForBulk(JunkKind k) {
    return row(k).safe;
}

} // namespace moravik::junkKind

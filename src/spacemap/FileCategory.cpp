/*
 * Looks up a category's display text, icon and case name in one constant table, through row().
 */
#include "spacemap/FileCategory.h"

namespace moravik::fileCategory {

namespace {
struct Row {
    std::string_view raw, icon, caseName;
};
// Rows stand in the enum's order, since row() indexes by the enumerator's number: archives is 4
// and finds "Comprimidos". Reordering either one alone mislabels categories.
constexpr std::array<Row, 6> kRows = {{
    {"Todo el espacio", "circle.grid.2x2.fill", "all"},
    {"V\u00eddeos", "play.rectangle.fill", "videos"},
    {"Im\u00e1genes", "photo.fill", "images"},
    {"Documentos", "doc.fill", "documents"},
    {"Comprimidos", "archivebox.fill", "archives"},
    {"Otros", "square.stack.3d.up.fill", "other"},
}};
const Row &row(FileCategory c) {
    return kRows[static_cast<std::size_t>(c)];
}
} // namespace

std::string_view rawValue(FileCategory c) {
    return row(c).raw;
}
std::string_view icon(FileCategory c) {
    return row(c).icon;
}
std::string_view caseName(FileCategory c) {
    return row(c).caseName;
}

} // namespace moravik::fileCategory

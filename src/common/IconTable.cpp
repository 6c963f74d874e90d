#include "common/IconTable.h"

#include <algorithm>
#include <array>

namespace moravik::iconTable {

namespace {

// One line per symbol, read by the build as well: keep the `{"symbol", "glyph"},` form.
constexpr std::array table{
    Entry{"house.fill", "house-fill"},
    Entry{"circle.grid.2x2.fill", "ui-radios-grid"},
    Entry{"sparkles", "stars"},
    Entry{"play.rectangle.fill", "play-btn-fill"},
    Entry{"photo.fill", "image-fill"},
    Entry{"doc.fill", "file-earmark-fill"},
    Entry{"archivebox.fill", "archive-fill"},
    Entry{"square.stack.3d.up.fill", "stack"},
    Entry{"lock.shield.fill", "shield-lock-fill"},
    Entry{"folder", "folder"},
    Entry{"magnifyingglass", "search"},
    Entry{"externaldrive.fill", "hdd-fill"},
    Entry{"internaldrive.fill", "device-hdd-fill"},
    Entry{"doc.on.doc.fill", "files"},
    Entry{"arrow.up.right.circle.fill", "arrow-up-right-circle-fill"},
    Entry{"circle.grid.cross", "grid-3x3-gap"},
    Entry{"checkmark.square.fill", "check-square-fill"},
    Entry{"square", "square"},
    Entry{"trash.fill", "trash-fill"},
    Entry{"shippingbox.fill", "box-seam-fill"},
    Entry{"puzzlepiece.extension.fill", "puzzle-fill"},
    Entry{"music.note", "music-note"},
    Entry{"gearshape.2.fill", "gear-wide-connected"},
    Entry{"film.fill", "film"},
    Entry{"doc.text.fill", "file-earmark-text-fill"},
    Entry{"clock.fill", "clock-fill"},
    Entry{"checkmark.shield.fill", "shield-fill-check"},
    Entry{"arrow.down.circle.fill", "arrow-down-circle-fill"},
    Entry{"arrow.clockwise", "arrow-clockwise"},
    Entry{"square.grid.2x2.fill", "grid-fill"},
};

} // namespace

std::span<const Entry> entries() {
    return table;
}

std::optional<std::string_view> glyph(std::string_view symbol) {
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const Entry &e) { return e.symbol == symbol; });
    if (it == table.end())
        return std::nullopt;
    return it->glyph;
}

} // namespace moravik::iconTable

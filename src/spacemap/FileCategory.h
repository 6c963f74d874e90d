#pragma once

#include "common/EnumTable.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace moravik {

// The space map's categories. The raw value is the Spanish display text and the identity.
enum class FileCategory : std::uint8_t { all, videos, images, documents, archives, other };

template <> struct EnumTable<FileCategory> {
    struct Entry {
        FileCategory value;
        std::string_view rawValue, icon;
        std::string_view caseName; // "videos", "images", ...: for tools, not for people
    };
    static constexpr std::array<Entry, 6> entries = {{
        {FileCategory::all, "Todo el espacio", "circle.grid.2x2.fill", "all"},
        {FileCategory::videos, "V\u00eddeos", "play.rectangle.fill", "videos"},
        {FileCategory::images, "Im\u00e1genes", "photo.fill", "images"},
        {FileCategory::documents, "Documentos", "doc.fill", "documents"},
        {FileCategory::archives, "Comprimidos", "archivebox.fill", "archives"},
        {FileCategory::other, "Otros", "square.stack.3d.up.fill", "other"},
    }};
};

constexpr std::string_view caseName(FileCategory c) {
    return entryOf(c).caseName;
}

} // namespace moravik

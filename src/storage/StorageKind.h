#pragma once
// The seven storage categories of the overview, in their fixed order.

#include "common/EnumTable.h"

#include <array>
#include <string_view>

namespace moravik {

// The raw value is the Spanish label and the identity.
enum class StorageKind { music, videos, images, documents, downloads, applications, system };

template <> struct EnumTable<StorageKind> {
    using Entry = EnumEntry<StorageKind>;
    static constexpr std::array<Entry, 7> entries = {{
        {StorageKind::music, "M\u00fasica", "music.note"},
        {StorageKind::videos, "V\u00eddeos", "film.fill"},
        {StorageKind::images, "Im\u00e1genes", "photo.fill"},
        {StorageKind::documents, "Documentos", "doc.fill"},
        {StorageKind::downloads, "Descargas", "arrow.down.circle.fill"},
        {StorageKind::applications, "Aplicaciones", "square.grid.2x2.fill"},
        {StorageKind::system, "Sistema y otros", "gearshape.2.fill"},
    }};
};

} // namespace moravik

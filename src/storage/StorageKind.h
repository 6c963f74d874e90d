#pragma once
// The seven storage categories of the overview, in their fixed order.

#include <array>
#include <string_view>

namespace moravik {

enum class StorageKind { music, videos, images, documents, downloads, applications, system };

// Every list of categories follows this order.
inline constexpr std::array<StorageKind, 7> kAllStorageKinds = {
    StorageKind::music,     StorageKind::videos,       StorageKind::images, StorageKind::documents,
    StorageKind::downloads, StorageKind::applications, StorageKind::system};

// The kind's identity and label (UTF-8), shown unchanged: "Música", "Vídeos", ...
std::string_view rawValue(StorageKind kind);

// The symbol name: "music.note", "film.fill", ...
std::string_view icon(StorageKind kind);

} // namespace moravik

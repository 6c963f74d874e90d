#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace moravik {

// The space map's categories. The raw value is the Spanish display text and the identity.
enum class FileCategory : std::uint8_t { all, videos, images, documents, archives, other };

namespace fileCategory {

inline constexpr std::array<FileCategory, 6> allCases = {
    FileCategory::all,       FileCategory::videos,   FileCategory::images,
    FileCategory::documents, FileCategory::archives, FileCategory::other,
};

std::string_view rawValue(FileCategory c); // UTF-8
inline std::string_view id(FileCategory c) {
    return rawValue(c);
}
std::string_view icon(FileCategory c);     // a symbol name
std::string_view caseName(FileCategory c); // "videos", "images", ...: for tools, not for people

} // namespace fileCategory
} // namespace moravik

#include "spacemap/FileClassifier.h"

#include "platform/PathBytes.h"

#include <array>

namespace moravik::FileClassifier {

namespace {
struct List {
    FileCategory category;
    std::initializer_list<std::string_view> extensions;
};
const std::array<List, 4> kLists = {{
    {FileCategory::videos, {"mp4", "mov", "mkv", "avi", "m4v", "webm"}},
    {FileCategory::images, {"jpg", "jpeg", "png", "gif", "heic", "tiff", "webp", "svg", "raw"}},
    {FileCategory::documents,
     {"pdf", "doc", "docx", "txt", "rtf", "pages", "xls", "xlsx", "csv", "ppt", "pptx", "key"}},
    {FileCategory::archives, {"zip", "rar", "7z", "tar", "gz", "bz2", "xz", "dmg", "pkg"}},
}};
constexpr std::size_t kLongest = 5; // "pages", "docx", ...
} // namespace

FileCategory category(std::string_view path) {
    const std::string_view ext = PathBytes::extension(path);
    if (ext.empty() || ext.size() > kLongest)
        return FileCategory::other;
    char lower[kLongest];
    for (std::size_t i = 0; i < ext.size(); ++i) {
        const char c = ext[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::string_view key(lower, ext.size());
    for (const auto &list : kLists)
        for (const auto e : list.extensions)
            if (e == key)
                return list.category;
    return FileCategory::other;
}

} // namespace moravik::FileClassifier

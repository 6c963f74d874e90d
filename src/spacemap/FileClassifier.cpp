#include "spacemap/FileClassifier.h"

#include "platform/PathBytes.h"

#include <cstdint>

namespace moravik::FileClassifier {

namespace {
constexpr std::size_t kLongest = 5; // "pages", "docx", ...

// An extension of up to kLongest bytes as one integer, its last byte lowest: one switch then
// finds it, instead of a comparison with every listed extension.
constexpr std::uint64_t key(std::string_view ext) {
    std::uint64_t k = 0;
    for (const char c : ext)
        k = (k << 8) | static_cast<unsigned char>(c);
    return k;
}

FileCategory categoryOfKey(std::uint64_t k) {
    switch (k) {
    case key("mp4"):
    case key("mov"):
    case key("mkv"):
    case key("avi"):
    case key("m4v"):
    case key("webm"):
        return FileCategory::videos;
    case key("jpg"):
    case key("jpeg"):
    case key("png"):
    case key("gif"):
    case key("heic"):
    case key("tiff"):
    case key("webp"):
    case key("svg"):
    case key("raw"):
        return FileCategory::images;
    case key("pdf"):
    case key("doc"):
    case key("docx"):
    case key("txt"):
    case key("rtf"):
    case key("pages"):
    case key("xls"):
    case key("xlsx"):
    case key("csv"):
    case key("ppt"):
    case key("pptx"):
    case key("key"):
        return FileCategory::documents;
    case key("zip"):
    case key("rar"):
    case key("7z"):
    case key("tar"):
    case key("gz"):
    case key("bz2"):
    case key("xz"):
    case key("dmg"):
    case key("pkg"):
        return FileCategory::archives;
    default:
        return FileCategory::other;
    }
}
} // namespace

FileCategory category(std::string_view path) {
    if (!path.empty() && path.back() == '/')
        path = PathBytes::lastComponent(path);
    // Backwards from the end, as far as the longest listed extension and its dot.
    const std::size_t n = path.size();
    std::uint64_t k = 0;
    for (std::size_t i = 1; i <= n && i <= kLongest + 1; ++i) {
        const char c = path[n - i];
        if (c == '.') {
            // No extension: "name.", or a name that only starts with a dot (".zip").
            if (i == 1 || n == i || path[n - i - 1] == '/')
                return FileCategory::other;
            return categoryOfKey(k);
        }
        if (c == '/')
            return FileCategory::other;
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        k |= std::uint64_t(static_cast<unsigned char>(lower)) << (8 * (i - 1));
    }
    return FileCategory::other;
}

} // namespace moravik::FileClassifier

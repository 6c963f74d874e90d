/*
 * Cuts paths into folder, name and extension, and builds paths and URIs, on raw bytes. The cutting
 * functions return views into the caller's bytes, which must outlive the result; appending and
 * fileUri return strings of their own. Trailing slashes are trimmed before a path is cut, and the
 * extension is looked for in the last component, so a dot in a folder's name is not taken for one.
 */
#include "platform/PathBytes.h"

namespace moravik::PathBytes {

namespace {
std::string_view trimTrailingSlashes(std::string_view p) {
    // Stops at one byte, so that "/" and "//" both become "/" and not an empty path.
    while (p.size() > 1 && p.back() == '/')
        p.remove_suffix(1);
    return p;
}
} // namespace

std::string_view lastComponent(std::string_view path) {
    path = trimTrailingSlashes(path);
    if (path == "/")
        return path;
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view parentPath(std::string_view path) {
    path = trimTrailingSlashes(path);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return path.substr(0, 1);
    return path.substr(0, slash);
}

std::string_view extension(std::string_view path) {
    const auto name = lastComponent(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

std::string_view deletingExtension(std::string_view path) {
    const auto ext = extension(path);
    if (ext.empty()) {
        // "name." has an empty extension but still a trailing dot to drop.
        const auto name = lastComponent(path);
        if (name.size() > 1 && name.back() == '.')
            return path.substr(0, path.size() - 1);
        return path;
    }
    // The extension was cut from the trimmed path, so the lengths fit that one: "a/b.txt/" becomes
    // "a/b.txt", and 7 - 3 - 1 leaves "a/b".
    const auto trimmed = trimTrailingSlashes(path);
    return trimmed.substr(0, trimmed.size() - ext.size() - 1);
}

std::string appending(std::string_view folder, std::string_view component) {
    std::string out(folder);
    if (out.empty() || out.back() != '/')
        out.push_back('/');
    out.append(component);
    return out;
}

std::string fileUri(std::string_view absolutePath) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    out.reserve(out.size() + absolutePath.size() * 3);
    // Unsigned, since a negative byte would make c >> 4 index outside hex: 0xC3 gives "%C3".
    for (const unsigned char c : absolutePath) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~' || c == '/';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

} // namespace moravik::PathBytes

#pragma once
// Path operations on raw bytes. A Linux path is a byte string, not text: nothing here decodes it.

#include <string>
#include <string_view>

namespace moravik::PathBytes {

// The last component, ignoring trailing slashes; "/" for the root itself.
std::string_view lastComponent(std::string_view path);

// The folder that holds `path` ("/" for a top-level entry, "" when there is no slash).
std::string_view parentPath(std::string_view path);

// The text after the last dot of the last component, or empty when there is none.
// A leading dot does not start an extension: ".zip" has none, "a.tar.gz" has "gz".
std::string_view extension(std::string_view path);

// The path without its extension and the dot before it.
std::string_view deletingExtension(std::string_view path);

std::string appending(std::string_view folder, std::string_view component);

// file:// URI with every byte outside the unreserved set percent-encoded, so that names that
// are not UTF-8 survive the trip to a file manager.
std::string fileUri(std::string_view absolutePath);

} // namespace moravik::PathBytes

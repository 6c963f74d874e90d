#pragma once

#include "spacemap/FileCategory.h"

#include <string_view>

namespace moravik::FileClassifier {

// The category of a file from its name's final extension, lower-cased (ASCII: every listed
// extension is ASCII, so nothing else could match). Never touches the file system.
FileCategory category(std::string_view path);

} // namespace moravik::FileClassifier

#pragma once

#include "junk/JunkKind.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace moravik {

// One candidate for removal: a file or a folder directly inside a junk place. The path is the
// entry's bytes; origin is bytes too, since it is cut from the entry's name (shown through
// displayText).
struct JunkItem {
    std::string path;
    std::int64_t size = 0;
    JunkKind kind = JunkKind::cache;
    std::string origin;
    bool isSafeForBulk = true;

    const std::string &id() const { return path; }
    std::string url() const;
    std::string_view name() const; // the last component, extension included

    friend bool operator==(const JunkItem &, const JunkItem &) = default;
};

} // namespace moravik

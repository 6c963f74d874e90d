#pragma once

#include "junk/JunkKind.h"
#include "platform/PathIdentity.h"
#include "platform/PathItem.h"

#include <string>

namespace moravik {

// One candidate for removal: a file or a folder directly inside a junk place. Origin is bytes
// too, since it is cut from the entry's name (shown through displayText).
struct JunkItem : PathItem {
    JunkKind kind = JunkKind::cache;
    std::string origin;
    bool isSafeForBulk = true;
    // What the path led through when it was listed: cleaning moves it only if it still does.
    FileSystem::PathIdentity identity;
    // Of `size`, what files that also have a name outside the item take: moving the item to
    // the Trash and emptying it does not give that back.
    std::int64_t sharedSize = 0;

    friend bool operator==(const JunkItem &, const JunkItem &) = default;
};

} // namespace moravik

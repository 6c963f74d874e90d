#pragma once
// Where this user's Trashes are, by the freedesktop rules GIO follows: the home Trash
// ($XDG_DATA_HOME/Trash) and, at the top of a volume, $topdir/.Trash/$uid (only when
// $topdir/.Trash is a real folder with the sticky bit: anything else may be another user's
// trap) and $topdir/.Trash-$uid. A Trash folder holds files/ (the items) and info/.

#include <string>
#include <vector>

namespace moravik::FileSystem {

// The home Trash, whether it exists or not. Reads nothing.
std::string homeTrash();

// The Trashes of this user that exist at the top of the volume mounted at `top`. Reads the
// mount: may wait as long as it does, so not for the main thread.
std::vector<std::string> volumeTrashes(const std::string &top);

} // namespace moravik::FileSystem

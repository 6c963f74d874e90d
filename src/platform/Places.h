#pragma once
// Where this user's folders are. Every place comes from the environment first, so a test can
// point them all at folders of its own. Paths are bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moravik::Places {

// The user this program runs as: the temporary folder is shared, and only their own entries in
// it are theirs to clean.
std::uint32_t userId();

// $HOME, else the password database's home folder, else "/".
std::string homeFolder();

// $TMPDIR when it names a folder, else "/tmp".
std::string temporaryFolder();

// $XDG_CACHE_HOME, $XDG_DATA_HOME, $XDG_CONFIG_HOME when absolute, else ~/.cache,
// ~/.local/share, ~/.config.
std::string cacheHome();
std::string dataHome();
std::string configHome();

// $XDG_DATA_DIRS when set, else /usr/local/share and /usr/share.
std::vector<std::string> dataDirs();

enum class UserDir { music, videos, pictures, documents, desktop, download };

// The folder user-dirs.dirs names for `role`, else the default (~/Music, ~/Videos, ...). Absent
// when the role is set to the home folder itself (the way a user turns a role off), so that the
// whole home is never measured as one role.
std::optional<std::string> userDir(UserDir role);

} // namespace moravik::Places

#pragma once
// Where this user's folders are. Every place comes from the environment first, so a test can
// point them all at folders of its own.

#include <string>

namespace moravik::places {

// $HOME, else the password database's home folder, else "/".
std::string homeFolder();

// $TMPDIR when it names a folder, else "/tmp".
std::string temporaryFolder();

} // namespace moravik::places

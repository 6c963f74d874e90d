#pragma once
// What is installed on this desktop: its applications' desktop entries and the programs on
// PATH. Read afresh on every call; the environment (XDG_DATA_HOME, XDG_DATA_DIRS, PATH) says
// where, so a test can point it at folders of its own.

#include <string>
#include <vector>

namespace moravik::InstalledApplications {

struct DesktopEntry {
    std::string id;               // "org.gnome.Calculator.desktop"; "/" below the folder as "-"
    std::string name;             // Name in the user's language (UTF-8)
    std::string untranslatedName; // Name as written without a language
    std::string program;          // the executable the entry runs; "" when it names none
    std::string programPath;      // where that executable really is, links resolved; "" unknown
    std::string startupWmClass;   // StartupWMClass, the window class the program gives itself
};

// Every entry that is not hidden and whose program is installed: user, system, flatpak and snap
// entries, each id once, the first in lookup order winning.
std::vector<DesktopEntry> desktopEntries();

// The paths of the entries (other than folders) in the absolute folders that PATH names.
std::vector<std::string> pathPrograms();

// The folders the two calls above start from: every applications folder and every absolute
// PATH folder, so that a caller can first make sure they answer.
std::vector<std::string> foldersRead();

} // namespace moravik::InstalledApplications

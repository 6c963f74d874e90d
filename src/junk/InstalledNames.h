#pragma once
// What is installed, as the names a folder in the data or config folder is compared with to
// decide whether it may be a leftover. Two kinds of name, matched differently:
// - an application's own names (its desktop id's last piece, its Name, its window class) and the
//   desktop's infrastructure: a folder whose normalised name lies inside one, or holds one, is
//   the application's ("Editor Pro Data" is Editor's);
// - command names from PATH and desktop entries, and the makers of installed programs (the
//   middle of a reverse-DNS desktop id, the folders a program is installed in, a short fixed
//   list): generic words, so they keep only a folder they plainly name, the whole name or a run
//   of its words ("editor" keeps "editor-cache", not "OldEditorData"; "man" keeps no "Postman").
// A missed leftover is better than a browser profile offered for the Trash: where a name could
// be either, it is kept.

#include <QString>
#include <set>
#include <span>
#include <string_view>
#include <vector>

namespace moravik {

class InstalledNames {
public:
    // Read from the desktop now: its entries (user, system, flatpak, snap), PATH, the fixed lists.
    static InstalledNames ofThisDesktop();

    void addApplicationName(std::string_view name);
    void addWord(std::string_view name);

    // `name` (a folder's or file's name) belongs to something installed.
    bool protects(std::string_view name) const;

    // Every normalised name gathered, of both kinds.
    std::vector<QString> all() const;

private:
    std::vector<QString> applicationNames_;
    std::set<QString> words_;     // each word name whole, normalised
    std::set<QString> wordParts_; // every run of words of each word name, normalised
};

// The normalised runs of consecutive words of `name` (words: letters and numbers between other
// characters, lower case), the whole name included: "gimp-2.10" gives gimp, 2, 10, gimp2, 210,
// gimp210.
std::vector<QString> wordRuns(std::string_view name);

// The makers and vendors that the folders of an installed program's real path name:
// "/opt/google/chrome/chrome" gives google and chrome, "/usr/lib/libreoffice/program/soffice"
// gives libreoffice. Folders every program shares (usr, lib, bin, share, program, ...) give none.
std::vector<std::string> installFolderNames(std::string_view programPath);

// The pieces between the top-level domain and the last piece of a reverse-DNS desktop id:
// "org.mozilla.firefox.desktop" gives mozilla; an id of fewer than three pieces gives none.
std::vector<std::string> reverseDnsMakers(std::string_view desktopId);

} // namespace moravik

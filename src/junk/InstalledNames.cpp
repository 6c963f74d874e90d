#include "junk/InstalledNames.h"

#include "junk/NameMatching.h"
#include "platform/InstalledApplications.h"
#include "platform/PathBytes.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace moravik {

namespace {

// The desktop's own entries in ~/.local/share and ~/.config on fresh GNOME and KDE accounts (and
// the freedesktop services both use). Matched like application names, in both directions, so
// "gnome" also keeps "gnome-shell" and "gnome-settings-daemon", "kde" keeps "kdeglobals" and
// "kded5rc", "plasma" every plasma* file.
// clang-format off
constexpr std::array kInfrastructure = std::to_array<std::string_view>({
    // freedesktop, GTK and Qt
    "Trash", "applications", "autostart", "backgrounds", "desktop-directories", "menus", "mime",
    "mimeapps.list", "icons", "icc", "colord", "font", "themes", "sounds", "systemd",
    "environment.d", "dbus-1", "dconf", "glib-2.0", "gsettings", "gtk-3.0", "gtk-4.0", "gtkrc",
    "gvfs-metadata", "keyrings", "recently-used.xbel", "user-dirs.dirs", "user-dirs.locale",
    "user-places.xbel", "xdg-desktop-portal", "xorg", "xsettingsd", "pulse", "pipewire",
    "wireplumber", "ibus", "fcitx", "enchant", "speech-dispatcher", "at-spi", "orca", "vulkan",
    "gstreamer-1.0", "webkitgtk", "flatpak", "session", "monitors.xml", "accounts", "procps",
    "Trolltech.conf", "QtProject.conf", "sddm", "lightdm",
    // GNOME
    "gnome", "evolution", "tracker", "goa-1.0", "nautilus", "telepathy", "folks", "zeitgeist",
    "yelp", "geoclue", "grilo-plugins", "gweather", "caribou",
    // KDE Plasma
    "kde", "plasma", "kwin", "aurorae", "color-schemes", "kactivitymanagerd", "akonadi", "baloo",
    "bluedevil", "breeze", "kwallet", "kscreen", "ksmserver", "ksplash", "kglobal", "khotkeys",
    "kcm", "kconf", "kio", "kmix", "ktimezoned", "kxkb", "kaccess", "kxmlgui", "knewstuff",
    "kservice", "kpackage", "klipper", "krunner", "kcookiejar", "kpeople", "kuriikwsfilter",
    "kalendarac", "remoteview", "kdialog", "kinfocenter", "kgamma", "drkonqi",
    "device_automounter", "powerdevil", "powermanagement", "systemsettings", "emaildefaults",
    "emailidentities", "mailtransports", "networkmanagement", "RecentDocuments", "wallpapers",
    "emoticons",
    // other desktops
    "xfce", "cinnamon", "lxqt", "lxde",
});
// clang-format on

// Shorter command names give nothing: PATH holds "w", "X", "ip", which sit inside nearly every
// name, and a whole-word match of two letters says nothing either.
constexpr qsizetype kShortestWord = 3;

// Makers whose programs keep their data under the maker's name where nothing on the machine
// says so: Firefox from Debian is "firefox-esr" in /usr/lib/firefox-esr and keeps its profile in
// ~/.config/mozilla (and ~/.mozilla).
constexpr std::array kMakers = std::to_array<std::pair<std::string_view, std::string_view>>({
    {"firefox", "mozilla"},
    {"thunderbird", "mozilla"},
    {"seamonkey", "mozilla"},
    {"brave", "BraveSoftware"},
    {"chrome", "google-chrome"},
    {"skypeforlinux", "Skype"},
});

// Folders that many programs are installed in, and that therefore name no maker.
constexpr std::array kSharedFolders = std::to_array<std::string_view>({
    "usr",
    "local",
    "bin",
    "sbin",
    "lib",
    "lib32",
    "lib64",
    "libx32",
    "libexec",
    "share",
    "opt",
    "games",
    "snap",
    "app",
    "apps",
    "application",
    "applications",
    "program",
    "programs",
    "current",
    "exports",
    "flatpak",
    "files",
    "resources",
    "libs",
    "scripts",
    "release",
    "active",
    "x86_64-linux-gnu",
    "aarch64-linux-gnu",
    "i386-linux-gnu",
    "arm-linux-gnueabihf",
});
// The folders below which a program's own folder starts.
constexpr std::array kInstallRoots = std::to_array<std::string_view>({
    "opt",
    "lib",
    "lib32",
    "lib64",
    "libexec",
    "share",
    "snap",
    "games",
});

// Hosting sites that sit where a maker would in a reverse-DNS id (io.github.someone.App).
constexpr std::array kHosts = std::to_array<std::string_view>({
    "github",
    "gitlab",
    "sourceforge",
    "codeberg",
    "freedesktop",
    "desktop",
});

bool isOneOf(std::string_view word, std::span<const std::string_view> list) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only a version or a build number, such as "2.10" or "115".
bool isNumberOnly(std::string_view piece) {
    return std::all_of(piece.begin(), piece.end(),
                       [](unsigned char c) { return std::isdigit(c) || c == '.' || c == '-'; });
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (true) {
        const auto at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        text.remove_prefix(at + 1);
    }
}

} // namespace

std::vector<QString> wordRuns(std::string_view name) {
    const QString lower =
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower();
    std::vector<QString> words;
    QString word;
    for (const char32_t c : lower.toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            word.append(QString::fromUcs4(&c, 1));
        } else if (!word.isEmpty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.push_back(std::move(word));
    std::vector<QString> runs;
    for (std::size_t first = 0; first < words.size(); ++first) {
        QString run;
        for (std::size_t last = first; last < words.size(); ++last) {
            run += words[last];
            runs.push_back(run);
        }
    }
    return runs;
}

std::vector<std::string> installFolderNames(std::string_view programPath) {
    std::vector<std::string_view> folders = split(PathBytes::parentPath(programPath), '/');
    const auto root = std::find_if(folders.begin(), folders.end(), [](std::string_view f) {
        return isOneOf(lowerAscii(f), kInstallRoots);
    });
    std::vector<std::string> names;
    if (root == folders.end())
        return names; // /usr/bin, ~/.local/bin: folders of every program, no maker's
    for (auto it = std::next(root); it != folders.end(); ++it) {
        const std::string lower = lowerAscii(*it);
        if (it->empty() || isOneOf(lower, kSharedFolders) || isNumberOnly(*it))
            continue;
        names.emplace_back(*it);
    }
    return names;
}

std::vector<std::string> reverseDnsMakers(std::string_view desktopId) {
    std::string_view id = desktopId;
    if (id.ends_with(".desktop"))
        id.remove_suffix(8);
    const std::vector<std::string_view> pieces = split(id, '.');
    std::vector<std::string> makers;
    if (pieces.size() < 3)
        return makers;
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i)
        if (!isOneOf(lowerAscii(pieces[i]), kHosts))
            makers.emplace_back(pieces[i]);
    return makers;
}

InstalledNames InstalledNames::ofThisDesktop() {
    InstalledNames names;
    std::vector<std::string> ownNames; // looked up in the fixed list of makers
    for (const auto &entry : InstalledApplications::desktopEntries()) {
        std::string_view id = entry.id;
        if (id.ends_with(".desktop"))
            id.remove_suffix(8);
        const auto dot = id.rfind('.');
        ownNames.emplace_back(dot == std::string_view::npos ? id : id.substr(dot + 1));
        for (const std::string &name : {entry.name, entry.untranslatedName, entry.startupWmClass})
            if (!name.empty())
                ownNames.push_back(name);
        for (const std::string &maker : reverseDnsMakers(entry.id))
            names.addWord(maker);
        if (!entry.program.empty())
            names.addWord(PathBytes::lastComponent(entry.program));
        if (!entry.programPath.empty()) {
            names.addWord(PathBytes::lastComponent(entry.programPath));
            for (const std::string &folder : installFolderNames(entry.programPath))
                names.addWord(folder);
        }
    }
    for (const std::string &own : ownNames) {
        names.addApplicationName(own);
        for (const QString &run : wordRuns(own))
            for (const auto &[program, maker] : kMakers)
                if (run == QLatin1String(program.data(), static_cast<qsizetype>(program.size())))
                    names.addWord(maker);
    }
    for (const std::string &program : InstalledApplications::pathPrograms())
        names.addWord(PathBytes::lastComponent(program));
    for (const std::string_view name : kInfrastructure)
        names.addApplicationName(name);
    return names;
}

void InstalledNames::addApplicationName(std::string_view name) {
    QString normalised = NameMatching::normalized(name);
    if (!normalised.isEmpty())
        applicationNames_.push_back(std::move(normalised));
}

void InstalledNames::addWord(std::string_view name) {
    QString whole = NameMatching::normalized(name);
    if (NameMatching::perceivedLength(whole) < kShortestWord)
        return;
    words_.insert(std::move(whole));
    for (QString &run : wordRuns(name))
        if (NameMatching::perceivedLength(run) >= kShortestWord)
            wordParts_.insert(std::move(run));
}

bool InstalledNames::protects(std::string_view name) const {
    const QString key = NameMatching::normalized(name);
    if (key.isEmpty())
        return false;
    const bool ownName =
        std::any_of(applicationNames_.begin(), applicationNames_.end(),
                    [&](const QString &t) { return t.contains(key) || key.contains(t); });
    if (ownName)
        return true;
    // The folder is named by a command or maker ("editor-cache"), or names one of a command's
    // words ("gimp" for "gimp-2.10").
    if (wordParts_.contains(key))
        return true;
    const std::vector<QString> runs = wordRuns(name);
    return std::any_of(runs.begin(), runs.end(),
                       [&](const QString &r) { return words_.contains(r); });
}

std::vector<QString> InstalledNames::all() const {
    std::vector<QString> out = applicationNames_;
    out.insert(out.end(), words_.begin(), words_.end());
    return out;
}

} // namespace moravik

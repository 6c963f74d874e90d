// Possible leftovers: which names count as belonging to something installed, where the tokens
// come from, and that a fresh GNOME or KDE account offers nothing the desktop needs.

#include "JunkAccount.h"

#include "junk/InstalledNames.h"
#include "junk/JunkScanner.h"
#include "platform/InstalledApplications.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace moravik {
namespace {

// Both are relative to the temp tree, and the closing slash is needed because populate() appends
// the name directly.
constexpr const char *kData = "home/.local/share/";
constexpr const char *kConfig = "home/.config/";

// Every entry gets content: a name with an extension is a file, any other a folder with a file.
void populate(TestSupport::JunkAccount &account, const char *place,
              std::initializer_list<const char *> names) {
    // The position of the first dot decides: "gtk-3.0" and "environment.d" become files, "kwinrc"
    // becomes a folder holding "content", and a name starting with a dot would be a folder too.
    // The lists of names overlap, so the same path may be asked for more than once.
    for (const char *name : names) {
        const std::string n(name);
        if (n.find('.') != std::string::npos && n.find('.') != 0)
            account.tree.file(place + n, 5000);
        else
            account.tree.file(place + n + "/content", 5000);
    }
}

// Runs a whole scan in whatever environment the account has set up so far, so installing and
// populating must come first. Being a set, the result ignores the scan's order, and a name found
// in both the data and the config folder counts once.
std::set<std::string> leftovers() {
    std::set<std::string> out;
    for (const JunkItem &item : JunkScanner::scan())
        if (item.kind == JunkKind::leftover)
            out.emplace(item.name());
    return out;
}

// GoogleTest builds a new fixture for each test, so each starts with an empty PATH folder and no
// desktop entries. The account's destructor puts the environment back before the next one begins.
class Leftovers : public ::testing::Test {
protected:
    TestSupport::JunkAccount account;
};

TEST_F(Leftovers, NamesOfThreeCharactersOrFewerNeverCount) {
    // Length is counted in characters a reader would see, without punctuation. "Ab-1" has three,
    // and both Korean names have two, the second being the same word written as six separate
    // letters. "a.b.c.d" has four once the dots are gone, and the Japanese name has four as well,
    // so those two are offered along with "Foob".
    populate(account, kData,
             {"Foo", "Ab-1", "\ud55c\uad6d", "\u1112\u1161\u11ab\u1100\u116e\u11a8", "Foob",
              "a.b.c.d", "\u65e5\u672c\u8a9e\u30a2"});
    EXPECT_EQ(leftovers(), (std::set<std::string>{"Foob", "a.b.c.d", "\u65e5\u672c\u8a9e\u30a2"}));
    // The set above already proved that "Foob" is there, so this loop cannot pass by finding
    // nothing. A leftover names itself in its origin and is kept out of the bulk cleaning.
    for (const JunkItem &item : JunkScanner::scan()) {
        if (item.name() == "Foob") {
            EXPECT_EQ(item.origin, "Aplicaci\u00f3n no encontrada: Foob");
            EXPECT_FALSE(item.isSafeForBulk);
        }
    }
}

TEST_F(Leftovers, AnInstalledEditorKeepsEveryNameInsideOrAroundItsToken) {
    // The program is called zz-launch so that the token "editor" can come only from the id and the
    // Name. It matches in both directions and without regard to case: "Edit" lies inside the
    // token, while "Editor Pro Data" and "EDITOR.conf" contain it.
    account.desktopEntry("org.example.Editor", "Editor", "zz-launch");
    populate(account, kData, {"Editor", "editor-cache", "Edit", "Editor Pro Data", "Foob"});
    populate(account, kConfig, {"EDITOR.conf"});
    EXPECT_EQ(leftovers(), std::set<std::string>{"Foob"});
}

// One row of the table: setUp installs something in the account, then `entry` is planted and the
// scan decides. The std::function fixes the argument type, which is what lets the rows use lambdas
// taking `auto &`.
struct TokenCase {
    const char *what;
    std::function<void(TestSupport::JunkAccount &)> setUp;
    const char *entry; // in the data folder
    bool isLeftover;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TokenCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const TokenCase &c, std::ostream *os) {
    *os << c.what;
}

// Takes the account from Leftovers and the row from the parameter interface, so each row runs in
// an account of its own.
class TokenSource : public Leftovers, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenSource, DecidesWhetherAnEntryBelongsToSomethingInstalled) {
    // Only the row's own entry is asked about, since some setups also create folders such as
    // applications or flatpak in the data folder.
    GetParam().setUp(account);
    populate(account, kData, {GetParam().entry});
    EXPECT_EQ(leftovers().contains(GetParam().entry), GetParam().isLeftover);
}

// Rows ending in false plant a name that the setup accounts for, rows ending in true one that it
// must not account for. In the first row the Name is "Wind" and the program "launch-a", so only
// the id can clear "Zephyrine"; the row with nothing installed shows that the same name is offered
// otherwise.
INSTANTIATE_TEST_SUITE_P(
    Sources, TokenSource,
    ::testing::Values(
        TokenCase{"desktop id's last piece",
                  [](auto &a) { a.desktopEntry("org.example.Zephyrine", "Wind", "launch-a"); },
                  "Zephyrine", false},
        TokenCase{"desktop entry's Name",
                  [](auto &a) { a.desktopEntry("app1", "Quux Studio", "launch-b"); }, "Quux Studio",
                  false},
        TokenCase{"translated Name",
                  [](auto &a) {
                      // The plain Name is "Files", which has nothing in common with "Archivos", so
                      // the row holds only if the name is read in the language set below.
                      a.desktopEntry("app2", "Files", "launch-c",
                                     "Name[es]=Archivos\nName[es_ES]=Archivos\n");
                      a.point("LANGUAGE", std::string("es"));
                  },
                  "Archivos", false},
        TokenCase{"entry's program by absolute path",
                  [](auto &a) {
                      // program() returns an absolute path. desktopEntry() must then not create
                      // the program itself, as it would put that whole path under bin/ again,
                      // hence the false.
                      const auto program = a.program("wobbleprog");
                      a.desktopEntry("app3", "Thing", program, {}, false);
                  },
                  "wobbleprog", false},
        TokenCase{"program on PATH", [](auto &a) { a.program("frobnicate"); }, "frobnicate", false},
        TokenCase{"the user's own entry",
                  [](auto &a) {
                      // This folder lies under XDG_DATA_HOME and not under XDG_DATA_DIRS, so both
                      // places have to be read.
                      a.desktopEntry("org.user.Mytool", "Tool", "launch-d", {}, true,
                                     "home/.local/share/applications");
                  },
                  "Mytool", false},
        TokenCase{"flatpak export not named in XDG_DATA_DIRS",
                  [](auto &a) {
                      // XDG_DATA_DIRS holds only the test's system folder, so this entry is found
                      // only if the scan looks into the user's flatpak exports by itself.
                      a.desktopEntry("org.flat.Pakapp", "Pak", "launch-e", {}, true,
                                     "home/.local/share/flatpak/exports/share/applications");
                  },
                  "Pakapp", false},
        TokenCase{"entry in a vendor subfolder",
                  [](auto &a) {
                      // By the desktop entry specification a subfolder becomes part of the id,
                      // joined with a dash: vendor/gizmo.desktop has the id vendor-gizmo.
                      a.desktopEntry("gizmo", "Tool", "launch-f", {}, true,
                                     "system/applications/vendor");
                  },
                  "vendor-gizmo", false},
        TokenCase{"nothing installed", [](auto &) {}, "Zephyrine", true},
        TokenCase{
            "entry whose program is missing",
            [](auto &a) { a.desktopEntry("org.example.Ghostapp", "Ghostapp", "gone", {}, false); },
            "Ghostapp", true},
        TokenCase{"hidden entry",
                  [](auto &a) {
                      // The program launch-g does exist here, so it is the Hidden key alone that
                      // makes the entry count as not installed.
                      a.desktopEntry("org.example.Hiddenapp", "Hiddenapp", "launch-g",
                                     "Hidden=true\n");
                  },
                  "Hiddenapp", true},
        TokenCase{"entry whose TryExec is missing",
                  [](auto &a) {
                      // launch-i exists but the program named by TryExec does not, and that is
                      // enough to discard the entry.
                      a.desktopEntry("org.example.Tryapp", "Tryapp", "launch-i",
                                     "TryExec=not-installed\n");
                  },
                  "Tryapp", true},
        TokenCase{"program quoted in Exec, with a space in its name",
                  [](auto &a) {
                      // The Exec line becomes a quoted path followed by %U. Splitting it at spaces
                      // would stop at "Quill" and find no such program, so the quotes have to be
                      // honoured.
                      const auto program = a.program("Quill Writer");
                      a.desktopEntry("app4", "Thing", "'" + program + "'", {}, false);
                  },
                  "Quill Writer", false},
        TokenCase{"user entry hiding the system one",
                  [](auto &a) {
                      // Both entries have the same id, and the one in the user's data folder takes
                      // precedence over the system's. Being hidden, it cancels the system entry
                      // instead of merely being skipped; otherwise "Shadow" would still count as
                      // installed.
                      a.desktopEntry("org.example.Shadow", "Shadow", "launch-h");
                      a.desktopEntry("org.example.Shadow", "Shadow", "launch-h", "Hidden=true\n",
                                     true, "home/.local/share/applications");
                  },
                  "Shadow", true},
        TokenCase{"one- and two-letter programs",
                  [](auto &a) {
                      // Each of these would match by plain search: "w" and "ip" occur in "wipe",
                      // "ss" in "scissors", and "c++" without its signs is a "c". "[" has no
                      // letter or digit at all and must not turn into an empty token, which is
                      // contained in any name.
                      for (const char *p : {"w", "X", "ip", "ss", "[", "c++"})
                          a.program(p);
                  },
                  "Wipe Scissors", true}));

// The entries are read and nothing is left running: a thread of the toolkit's watching the
// folders would outlive the scan and race with whoever changes the environment next.
TEST_F(Leftovers, ReadingTheEntriesLeavesNoThreadBehind) {
    account.desktopEntry("org.example.Watched", "Watched", "launch-w");
    // The kernel keeps one folder per thread of the process in /proc/self/task, so counting them
    // counts the threads.
    const auto threads = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto &t :
             std::filesystem::directory_iterator("/proc/self/task"))
            ++n;
        return n;
    };
    // Counted just before the call, so threads that earlier tests may have left do not matter.
    const std::size_t before = threads();
    const auto entries = InstalledApplications::desktopEntries();
    // Exactly one, because XDG_DATA_HOME and XDG_DATA_DIRS point into the temp tree and keep out
    // the entries of the machine running the test. It must be an ASSERT, as front() on an empty
    // list is undefined.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().name, "Watched");
    EXPECT_EQ(threads(), before);
}

// The real names a fresh account has in ~/.local/share and ~/.config. The desktop's own entries
// must never be offered, even with no application installed at all.
const std::initializer_list<const char *> kGnomeData = {
    "applications",
    "backgrounds",
    "desktop-directories",
    "evolution",
    "flatpak",
    "folks",
    "fonts",
    "gnome-background-properties",
    "gnome-remote-desktop",
    "gnome-settings-daemon",
    "gnome-shell",
    "gstreamer-1.0",
    "gvfs-metadata",
    "icc",
    "icons",
    "keyrings",
    "mime",
    "nautilus",
    "recently-used.xbel",
    "sounds",
    "telepathy",
    "themes",
    "tracker",
    "Trash",
    "vulkan",
    "webkitgtk",
    "xorg",
    "zeitgeist",
    "gnome-photos",
    "grilo-plugins",
    "geoclue",
};
const std::initializer_list<const char *> kGnomeConfig = {
    "autostart",
    "dconf",
    "enchant",
    "environment.d",
    "evolution",
    "fontconfig",
    "gnome-boxes",
    "gnome-control-center",
    "gnome-initial-setup-done",
    "gnome-session",
    "goa-1.0",
    "gtk-3.0",
    "gtk-4.0",
    "ibus",
    "menus",
    "mimeapps.list",
    "monitors.xml",
    "nautilus",
    "pipewire",
    "pulse",
    "systemd",
    "tracker",
    "user-dirs.dirs",
    "user-dirs.locale",
    "wireplumber",
    "xdg-desktop-portal",
    "yelp",
    "QtProject.conf",
    "Trolltech.conf",
    "gnome-initial-setup-done",
};
const std::initializer_list<const char *> kKdeData = {
    "akonadi",
    "applications",
    "aurorae",
    "baloo",
    "color-schemes",
    "emoticons",
    "fonts",
    "icons",
    "kactivitymanagerd",
    "kcookiejar",
    "kded5",
    "kfontinst",
    "klipper",
    "knewstuff3",
    "kpeoplevcard",
    "kscreen",
    "kservices5",
    "kwalletd",
    "kwin",
    "kxmlgui5",
    "networkmanagement",
    "plasma",
    "plasma-systemmonitor",
    "plasma_notes",
    "plasmashell",
    "RecentDocuments",
    "recently-used.xbel",
    "remoteview",
    "sddm",
    "Trash",
    "user-places.xbel",
    "wallpapers",
};
// Names ending in "rc" have no dot, so populate() makes folders of them; what is tested is the
// name.
const std::initializer_list<const char *> kKdeConfig = {
    "akonadi",
    "autostart",
    "baloofileinformationrc",
    "baloofilerc",
    "bluedevilglobalrc",
    "breezerc",
    "device_automounter_kcmrc",
    "drkonqirc",
    "emaildefaults",
    "emailidentities",
    "gtk-3.0",
    "gtk-4.0",
    "gtkrc",
    "gtkrc-2.0",
    "kaccessrc",
    "kactivitymanagerd-pluginsrc",
    "kactivitymanagerd-statsrc",
    "kactivitymanagerd-switcher",
    "kactivitymanagerdrc",
    "kalendaracrc",
    "kcminputrc",
    "kcmfonts",
    "kconf_updaterc",
    "kde.org",
    "kded5rc",
    "kded_device_automounterrc",
    "kdedefaults",
    "kdeglobals",
    "kdialogrc",
    "kfontinstuirc",
    "kgammarc",
    "kglobalshortcutsrc",
    "khotkeysrc",
    "kinfocenterrc",
    "kiorc",
    "klipperrc",
    "kmixrc",
    "kscreenlockerrc",
    "kservicemenurc",
    "ksmserverrc",
    "ksplashrc",
    "ktimezonedrc",
    "ktrashrc",
    "kuriikwsfilterrc",
    "kwalletrc",
    "kwinoutputconfig.json",
    "kwinrc",
    "kwinrulesrc",
    "kxkbrc",
    "libaccounts-glib",
    "mailtransports",
    "menus",
    "mimeapps.list",
    "plasma-localerc",
    "plasma-org.kde.plasma.desktop-appletsrc",
    "plasma-workspace",
    "plasmanotifyrc",
    "plasmaparc",
    "plasmarc",
    "plasmashellrc",
    "PlasmaUserFeedback",
    "powerdevilrc",
    "powermanagementprofilesrc",
    "pulse",
    "QtProject.conf",
    "session",
    "startkderc",
    "systemsettingsrc",
    "Trolltech.conf",
    "user-dirs.dirs",
    "user-dirs.locale",
    "xdg-desktop-portal-kderc",
    "xsettingsd",
    "dconf",
    "fontconfig",
    "ibus",
    "krunnerrc",
};

// No program and no desktop entry exists in this account, so no token can come from something
// installed. Whatever keeps these names off the list has to be knowledge the scanner brings along,
// and a desktop name it lacks shows up in the failure message.
TEST_F(Leftovers, AFreshGnomeOrKdeAccountOffersNothingOfTheDesktop) {
    populate(account, kData, kGnomeData);
    populate(account, kConfig, kGnomeConfig);
    populate(account, kData, kKdeData);
    populate(account, kConfig, kKdeConfig);
    EXPECT_EQ(leftovers(), std::set<std::string>{});
}

TEST_F(Leftovers, AFreshAccountWithItsDefaultApplicationsOffersNothing) {
    struct App {
        const char *id, *name, *program;
    };
    // The three texts often differ on purpose of the match: "Videos" is totem by its id and
    // program, and Discover's program is plasma-discover, so "discoverrc" is explained by the id's
    // last piece.
    const App apps[] = {
        {"org.gnome.TextEditor", "Text Editor", "gnome-text-editor"},
        {"org.gnome.Totem", "Videos", "totem"},
        {"org.gnome.Evince", "Document Viewer", "evince"},
        {"org.gnome.seahorse.Application", "Passwords and Keys", "seahorse"},
        {"libreoffice-writer", "LibreOffice Writer", "libreoffice"},
        {"firefox-esr", "Firefox ESR", "firefox-esr"},
        {"org.kde.dolphin", "Dolphin", "dolphin"},
        {"org.kde.konsole", "Konsole", "konsole"},
        {"org.kde.kate", "Kate", "kate"},
        {"org.kde.okular", "Okular", "okular"},
        {"org.kde.spectacle", "Spectacle", "spectacle"},
        {"org.kde.discover", "Discover", "plasma-discover"},
        {"org.kde.kwrite", "KWrite", "kwrite"},
        {"org.kde.kmail2", "KMail", "kmail"},
        {"org.kde.akregator", "Akregator", "akregator"},
        {"org.kde.khelpcenter", "Help Center", "khelpcenter"},
    };
    for (const App &app : apps)
        account.desktopEntry(app.id, app.name, app.program);
    // Settings files run the token together with a suffix, as in "dolphinrc", "katevirc" or
    // "okularpartrc", so a token of a desktop entry has to be found inside a longer word.
    populate(account, kData, {"totem", "evince", "dolphin", "konsole", "kate", "okular"});
    populate(account, kConfig,
             {"gnome-text-editor", "totem", "evince", "seahorse", "libreoffice", "dolphinrc",
              "konsolerc", "katerc", "katevirc", "okularpartrc", "okularrc", "spectaclerc",
              "discoverrc", "kwriterc", "kmail2rc", "akregatorrc", "khelpcenterrc"});
    populate(account, kData, kGnomeData);
    populate(account, kConfig, kKdeConfig);
    // Leftovers of programs that are gone are still found among them.
    populate(account, kData, {"Spotify", "DiscordCanary"});
    // A leftover is reported under its full file name, which is why "zoomus.conf" keeps its
    // extension below. "DiscordCanary" shares only "disco" with the installed Discover, and a
    // common beginning is not a match.
    populate(account, kConfig, {"Slack", "zoomus.conf"});
    EXPECT_EQ(leftovers(),
              (std::set<std::string>{"Spotify", "DiscordCanary", "Slack", "zoomus.conf"}));
}

TEST_F(Leftovers, TokensAreGatheredFromEverySource) {
    account.desktopEntry("org.example.Alpha", "Beta Gamma", "delta-prog");
    account.program("epsilon");
    // Tokens are lower case with spaces and punctuation removed: "Beta Gamma" gives "betagamma"
    // and "delta-prog" gives "deltaprog". "trash" and "keyrings" belong to nothing installed
    // above; they are there in an account without applications too.
    const auto tokens = JunkScanner::installedAppTokens();
    const std::set<QString> set(tokens.begin(), tokens.end());
    for (const char *t : {"alpha", "betagamma", "deltaprog", "epsilon", "trash", "keyrings"})
        EXPECT_TRUE(set.contains(QString::fromUtf8(t))) << t;
}

// A FIFO opened for reading waits for a writer: the scan must not wait with it. A desktop entry
// that is a link to a real one (as flatpak and snap export them) still counts.
TEST_F(Leftovers, AFifoAmongTheDesktopEntriesNeitherHangsTheScanNorHidesTheOthers) {
    account.tree.fifo("system/applications/org.example.Pipe.desktop");
    // The real entry lies in system/real, outside the applications folder, so it can be reached
    // only through the link made next.
    const std::string real =
        account.desktopEntry("org.example.Linked", "Linked", "launch-l", {}, true, "system/real");
    account.tree.symlink("system/applications/org.example.Linked.desktop", real);
    const auto tokens = JunkScanner::installedAppTokens();
    const std::set<QString> set(tokens.begin(), tokens.end());
    EXPECT_TRUE(set.contains(QStringLiteral("linked")));
    // The FIFO is passed over altogether: not even its file name, which would give "pipe" as the
    // id's last piece, becomes a token.
    EXPECT_FALSE(set.contains(QStringLiteral("pipe")));
}

// An executable at `relative` in the account's tree (a system folder such as usr/lib/x), optionally
// linked from the PATH folder under `command`, as Debian installs programs.
std::string installProgram(TestSupport::JunkAccount &account, const std::string &relative,
                           const std::string &command = {}) {
    // The file goes under root/ in the temp tree, so the scanner meets usr/lib or opt in the
    // middle of a longer path and not at its start.
    const std::string real = account.tree.file("root/" + relative, 10);
    ::chmod(real.c_str(), 0755);
    // Without a command the program is not on PATH, and the caller puts the returned absolute path
    // in the Exec line.
    if (!command.empty())
        account.tree.symlink("bin/" + command, real);
    return real;
}

// Works like TokenCase, except that the entry is planted in the config folder.
struct MakerCase {
    const char *what;
    std::function<void(TestSupport::JunkAccount &)> setUp;
    const char *entry; // in the config folder
    bool isLeftover;
};
void PrintTo(const MakerCase &c, std::ostream *os) {
    *os << c.what;
}

// A fixture of its own, because GoogleTest ties the type of the rows to the fixture class.
class MakerOrCommand : public Leftovers, public ::testing::WithParamInterface<MakerCase> {};

TEST_P(MakerOrCommand, DecidesWhetherAFolderBelongsToSomethingInstalled) {
    GetParam().setUp(account);
    populate(account, kConfig, {GetParam().entry});
    EXPECT_EQ(leftovers().contains(GetParam().entry), GetParam().isLeftover);
}

// Commands found on PATH are held to a stricter rule than desktop entries. "editor" explains
// "Editor" and "editor-cache" but not "OldEditorData", "man" does not explain "Postman", and "top"
// does not explain "Telegram Desktop". The command "gimp-2.10" explains "GIMP", since that is one
// of its words.
INSTANTIATE_TEST_SUITE_P(
    Rules, MakerOrCommand,
    ::testing::Values(
        MakerCase{"Debian's Firefox keeps its profile under its maker's name",
                  [](auto &a) {
                      // Nothing in the id, the Name, the command or the install folder spells
                      // "mozilla", so the scanner must know this maker by itself. The entry is
                      // written with false because the link already provides the program, and a
                      // stub would be written to the same path.
                      installProgram(a, "usr/lib/firefox-esr/firefox-esr", "firefox-esr");
                      a.desktopEntry("firefox-esr", "Firefox ESR", "firefox-esr", {}, false);
                  },
                  "mozilla", false},
        MakerCase{"the maker in a reverse-DNS desktop id",
                  [](auto &a) {
                      // Only the middle piece of the id contains "jetbrains"; the Name and the
                      // program do not. The match ignores case.
                      a.desktopEntry("com.jetbrains.IntelliJ-IDEA-Community", "IntelliJ IDEA CE",
                                     "idea-launch");
                  },
                  "JetBrains", false},
        MakerCase{"a hosting site in a reverse-DNS id is no maker",
                  [](auto &a) { a.desktopEntry("io.github.someone.Zapper", "Zapper", "zapper"); },
                  "GitHub Notes", true},
        MakerCase{"the window class the program gives itself",
                  [](auto &a) {
                      // StartupWMClass is the only place in this entry where "Wobbler" appears.
                      a.desktopEntry("app7", "Thing", "thing-launch", "StartupWMClass=Wobbler\n");
                  },
                  "Wobbler", false},
        MakerCase{"the folder a program is installed in",
                  [](auto &a) {
                      // The program is not linked from PATH, so "vendorco" can be learned only
                      // from the folders of the path in Exec.
                      const auto p = installProgram(a, "opt/vendorco/suite/bin/run");
                      a.desktopEntry("app8", "Suite", p, {}, false);
                  },
                  "VendorCo", false},
        MakerCase{"a folder every program shares names no maker",
                  [](auto &a) {
                      // "program" is a folder name that says nothing about who made the software.
                      // If it became a token, "ProgramData" would wrongly be taken as belonging to
                      // this program.
                      const auto p = installProgram(a, "usr/lib/program/soffice-like");
                      a.desktopEntry("app9", "Office", p, {}, false);
                  },
                  "ProgramData", true},
        MakerCase{"a command from PATH inside a longer name", [](auto &a) { a.program("editor"); },
                  "OldEditorData", true},
        MakerCase{"a command from PATH as the name's first word",
                  [](auto &a) { a.program("editor"); }, "editor-cache", false},
        MakerCase{"a command from PATH as the whole name", [](auto &a) { a.program("editor"); },
                  "Editor", false},
        MakerCase{"a short command at the end of a name", [](auto &a) { a.program("man"); },
                  "Postman", true},
        MakerCase{"a short command inside a word", [](auto &a) { a.program("top"); },
                  "Telegram Desktop", true},
        MakerCase{"a name that is one of a command's words",
                  [](auto &a) { a.program("gimp-2.10"); }, "GIMP", false},
        MakerCase{"a desktop entry's program is a command too",
                  [](auto &a) { a.desktopEntry("app10", "Launcher", "env"); }, "Inventory", true}));

// A stock GNOME and KDE account: its programs installed where Debian puts them, the folders they
// and the desktop make in ~/.config and ~/.local/share, Debian's alternatives on PATH. Nothing of
// it is offered; the leftovers of programs that are gone still are.
TEST_F(Leftovers, AStockDesktopOffersNothingOfItsProgramsAndStillFindsRealLeftovers) {
    // `installedAt` is relative to the root/ folder and `command` is the link's name on PATH.
    // `extra` is an empty string and never null, because it is passed on as a string_view.
    struct Program {
        const char *id, *name, *command, *installedAt, *extra;
    };
    const Program programs[] = {
        {"firefox-esr", "Firefox ESR", "firefox-esr", "usr/lib/firefox-esr/firefox-esr",
         "StartupWMClass=Firefox-esr\n"},
        {"thunderbird", "Thunderbird", "thunderbird", "usr/lib/thunderbird/thunderbird", ""},
        {"libreoffice-writer", "LibreOffice Writer", "libreoffice",
         "usr/lib/libreoffice/program/soffice", "StartupWMClass=libreoffice-writer\n"},
        {"libreoffice-calc", "LibreOffice Calc", "localc", "usr/lib/libreoffice/program/localc",
         ""},
        {"code", "Visual Studio Code", "code", "usr/share/code/code", "StartupWMClass=Code\n"},
        {"google-chrome", "Google Chrome", "google-chrome-stable",
         "opt/google/chrome/google-chrome", ""},
        {"org.gnome.Evolution", "Evolution", "evolution", "usr/bin-real/evolution", ""},
        {"org.gnome.Nautilus", "Files", "nautilus", "usr/bin-real/nautilus", ""},
        {"org.gnome.Terminal", "Terminal", "gnome-terminal", "usr/bin-real/gnome-terminal", ""},
        {"org.gnome.Settings", "Settings", "gnome-control-center",
         "usr/bin-real/gnome-control-center", ""},
        {"org.gnome.Software", "Software", "gnome-software", "usr/bin-real/gnome-software", ""},
        {"org.gnome.Rhythmbox3", "Rhythmbox", "rhythmbox", "usr/bin-real/rhythmbox", ""},
        {"org.gnome.Shotwell", "Shotwell", "shotwell", "usr/bin-real/shotwell", ""},
        {"org.kde.dolphin", "Dolphin", "dolphin", "usr/bin-real/dolphin", ""},
        {"org.kde.konsole", "Konsole", "konsole", "usr/bin-real/konsole", ""},
        {"org.kde.kate", "Kate", "kate", "usr/bin-real/kate", ""},
        {"org.kde.okular", "Okular", "okular", "usr/bin-real/okular", ""},
        {"org.kde.kdeconnect.app", "KDE Connect", "kdeconnect-app", "usr/bin-real/kdeconnect-app",
         ""},
        {"org.kde.elisa", "Elisa", "elisa", "usr/bin-real/elisa", ""},
        {"gimp", "GNU Image Manipulation Program", "gimp-2.10", "usr/bin-real/gimp-2.10", ""},
        {"vlc", "VLC media player", "vlc", "usr/bin-real/vlc", ""},
    };
    for (const Program &p : programs) {
        // The link has to exist before anything is scanned, since the entry made next is told not
        // to create its program and would count as uninstalled without it.
        installProgram(account, p.installedAt, p.command);
        account.desktopEntry(p.id, p.name, p.command, p.extra, false);
    }
    // Debian's alternatives and the usual short commands.
    for (const char *command : {"editor", "man", "top", "pager", "x-terminal-emulator", "w", "ip",
                                "env", "less", "data", "old", "desktop-file-validate"})
        account.program(command);

    // Both desktops are laid over each other here. Names they share, such as "icons" or "gtk-3.0",
    // are one entry on disk.
    populate(account, kData, kGnomeData);
    populate(account, kConfig, kGnomeConfig);
    populate(account, kData, kKdeData);
    populate(account, kConfig, kKdeConfig);
    // These are explained in different ways: "mozilla" by the maker, "GIMP" by a word of
    // gimp-2.10, "dolphinrc" by a token inside it.
    populate(account, kConfig,
             {"mozilla",   "libreoffice", "Code",           "google-chrome", "evolution",
              "gtk-3.0",   "pulse",       "dolphinrc",      "konsolerc",     "katerc",
              "okularrc",  "kdeconnect",  "elisarc",        "GIMP",          "vlc",
              "rhythmbox", "shotwell",    "gnome-software", "nautilus",      "thunderbird"});
    populate(account, kData,
             {"evolution", "gnome-software", "kate", "okular", "konsole", "dolphin", "elisa",
              "rhythmbox", "shotwell", "vlc", "nautilus", "kdeconnect.app"});
    // Leftovers of programs that are gone.
    populate(account, kConfig, {"OldEditorData", "Postman", "Slack"});
    populate(account, kData, {"Telegram Desktop", "Spotify"});

    // "OldEditorData" stays although "old", "editor" and "data" are all commands on PATH, as it
    // counts as one word. "Telegram Desktop" stays although desktop-file-validate shares its last
    // word.
    EXPECT_EQ(leftovers(), (std::set<std::string>{"OldEditorData", "Postman", "Slack",
                                                  "Telegram Desktop", "Spotify"}));
}

TEST(InstalledNames, NamesSplitIntoRunsOfWordsAndFoldersIntoMakers) {
    // Collected in a set, so neither the order nor repeated runs matter to the comparisons.
    const auto runs = [](std::string_view name) {
        std::set<QString> out;
        for (const QString &r : wordRuns(name))
            out.insert(r);
        return out;
    };
    // The words are gimp, 2 and 10, and a run joins neighbours only: three single words, two pairs
    // and the whole make six. "gimp10" is missing because the 2 stands between.
    EXPECT_EQ(runs("gimp-2.10"), (std::set<QString>{"gimp", "2", "10", "gimp2", "210", "gimp210"}));
    // Capitals do not divide words, so this name has a single run, and "editor" is not one of its
    // words.
    EXPECT_EQ(runs("OldEditorData"), std::set<QString>{"oldeditordata"});
    EXPECT_EQ(runs("Telegram Desktop"),
              (std::set<QString>{"telegram", "desktop", "telegramdesktop"}));

    using Names = std::vector<std::string>;
    // The program's own file name is left out, and so are general folders: opt here, usr, lib and
    // program in the next check.
    EXPECT_EQ(installFolderNames("/opt/google/chrome/google-chrome"), (Names{"google", "chrome"}));
    EXPECT_EQ(installFolderNames("/usr/lib/libreoffice/program/soffice"), Names{"libreoffice"});
    // The snap's revision number is dropped as well. A folder name that occurs twice is returned
    // twice, in path order.
    EXPECT_EQ(installFolderNames("/snap/firefox/4173/usr/lib/firefox/firefox"),
              (Names{"firefox", "firefox"}));
    EXPECT_EQ(installFolderNames("/usr/bin/editor"), Names{});
    // The name of a user's home folder must not pass for a maker, or it would explain unrelated
    // entries.
    EXPECT_EQ(installFolderNames("/home/ana/.local/bin/tool"), Names{});
    // Of the id's pieces, the leading domain and the application's own name are dropped, which
    // leaves the maker.
    EXPECT_EQ(reverseDnsMakers("org.mozilla.firefox.desktop"), Names{"mozilla"});
    // For a hosting site the account after it is the maker, so "github" itself never explains an
    // entry.
    EXPECT_EQ(reverseDnsMakers("io.github.someone.Zapper.desktop"), Names{"someone"});
    // Without a reverse-DNS form there is no maker to take, and the list is empty.
    EXPECT_EQ(reverseDnsMakers("firefox-esr.desktop"), Names{});
    EXPECT_EQ(reverseDnsMakers("org.gnome.Nautilus.desktop"), Names{"gnome"});
}

} // namespace
} // namespace moravik

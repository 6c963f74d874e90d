// The scanner over accounts of the test's own: what each place yields, sizes, ages, owners,
// links, odd names, and places that must not be read.

#include "JunkAccount.h"
#include "TempTree.h"
#include "Unprivileged.h"

#include "junk/JunkScanner.h"
#include "platform/Clock.h"
#include "platform/PathBytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moravik {
namespace {

constexpr std::int64_t kDay = 24 * 3600;
// The places are relative to the test tree and end in a slash, because at() simply appends to
// them. An empty second part therefore names the folder itself.
constexpr const char *kCache = "home/.cache/";
constexpr const char *kData = "home/.local/share/";
constexpr const char *kConfig = "home/.config/";
constexpr const char *kTmp = "tmp/";

std::string at(const char *place, std::string_view rel) {
    return place + std::string(rel);
}

// Returns the first match, as a pointer into the given vector. Keep the vector alive while using
// it; on the result of a direct scan() call the pointer may only be compared with null within the
// same expression.
const JunkItem *find(const std::vector<JunkItem> &items, std::string_view name) {
    for (const JunkItem &i : items)
        if (i.name() == name)
            return &i;
    return nullptr;
}

// Keeps the order of the items, so comparing with a list checks the sorting and the absence of
// extra items too.
std::vector<std::string> names(const std::vector<JunkItem> &items) {
    std::vector<std::string> out;
    for (const JunkItem &i : items)
        out.emplace_back(i.name());
    return out;
}

// scan() takes no arguments, so everything it should see has to be arranged through the account
// before the call. GoogleTest builds a new fixture, and with it a new account, for each test.
class JunkScan : public ::testing::Test {
protected:
    // Returns the full path of the new file, which allocatedBytes needs to work out the expected
    // size.
    std::string put(const char *place, std::string_view rel, std::size_t bytes) {
        return account.tree.file(at(place, rel), bytes);
    }
    TestSupport::JunkAccount account;
};

TEST_F(JunkScan, AnAccountWithNothingToCleanYieldsNothing) {
    // This entry is what claims the two folders below. Foob and Zorblax.conf, which have no entry,
    // are reported as leftovers in the next test.
    account.desktopEntry("org.example.Editor", "Editor", "editor-launcher");
    put(kData, "Editor/state.db", 5000);
    put(kConfig, "editor-cache/settings", 5000);
    // An empty cache folder that exists is a different case from a missing one, which
    // MissingPlacesContributeNothing covers.
    account.tree.folder(at(kCache, ""));
    EXPECT_TRUE(JunkScanner::scan().empty())
        << ::testing::PrintToString(names(JunkScanner::scan()));
}

TEST_F(JunkScan, EachPlaceYieldsItsKindOriginAndSafety) {
    const auto blob = put(kCache, "com.example.Editor/blob", 10000);
    put(kCache, "Browser/Cache/data_1", 20000);
    const auto log = put(kData, "xorg/Xorg.0.log", 6000);
    put(kTmp, "build-1234/obj.o", 7000);
    // The folder is aged, not the file in it, since the folder is the entry. This must follow
    // put(), because creating a file inside sets the folder's modification time to now.
    account.tree.age(at(kTmp, "build-1234"), 3 * kDay);
    // Nothing follows the last dot, so the origin falls back to the label of the kind, "Temporal".
    put(kTmp, "archive.", 3000);
    account.tree.age(at(kTmp, "archive."), 3 * kDay);
    const auto foob = put(kData, "Foob/data", 9000);
    put(kConfig, "Zorblax.conf", 3000);

    const auto items = JunkScanner::scan();
    // An empty origin marks a name that must not be listed; the kind and safety of such a row are
    // not looked at.
    struct Expect {
        const char *name;
        JunkKind kind;
        std::string origin;
        bool safe;
    };
    const Expect expected[] = {
        {"com.example.Editor", JunkKind::cache, "Editor", true},
        {"Browser", JunkKind::cache, "Browser", true},
        {"xorg", JunkKind::log, "", true}, // the log folder itself is no item
        {"Xorg.0.log", JunkKind::log, "log", true},
        {"build-1234", JunkKind::temporary, "build-1234", true},
        {"archive.", JunkKind::temporary, "Temporal", true},
        {"Foob", JunkKind::leftover, "Aplicaci\u00f3n no encontrada: Foob", false},
        {"Zorblax.conf", JunkKind::leftover, "Aplicaci\u00f3n no encontrada: Zorblax.conf", false},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.name);
        const JunkItem *item = find(items, e.name);
        if (e.origin.empty()) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        // The lines below dereference the item, so a missing one must end the test here. The
        // find() calls after the loop rely on this too.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->kind, e.kind);
        EXPECT_EQ(item->origin, e.origin);
        EXPECT_EQ(item->isSafeForBulk, e.safe);
        EXPECT_GT(item->size, 0);
    }
    // Eight rows less the absent xorg make seven. The loop alone would not notice an extra item.
    EXPECT_EQ(items.size(), 7u);
    // The size is the disk space allocated to the one file, not its 10000 bytes of content, and
    // the folder's own blocks are not added.
    EXPECT_EQ(find(items, "com.example.Editor")->size, TestSupport::allocatedBytes(blob));
    EXPECT_EQ(find(items, "com.example.Editor")->path, account.cache("com.example.Editor"));
    EXPECT_EQ(find(items, "Xorg.0.log")->size, TestSupport::allocatedBytes(log));
    EXPECT_EQ(find(items, "Foob")->size, TestSupport::allocatedBytes(foob));
}

TEST_F(JunkScan, LargestFirstAndEqualSizesKeepCollectionOrder) {
    // One block each: cache, log, temporary, data leftover, config leftover; then a big cache.
    put(kConfig, "Eeee", 100);
    // The files are made in exactly the reverse of the expected order, so a result in creation
    // order would fail.
    put(kData, "Dddd", 100);
    put(kTmp, "cccc", 100);
    account.tree.age(at(kTmp, "cccc"), 3 * kDay);
    put(kData, "xorg/bbbb.log", 100);
    put(kCache, "aaaa", 100);
    put(kCache, "big", 100000);
    const auto items = JunkScanner::scan();
    ASSERT_EQ(names(items),
              (std::vector<std::string>{"big", "aaaa", "bbbb.log", "cccc", "Dddd", "Eeee"}));
    // Starts at 2 because items[0] is the big one and items[1] the reference. If the small sizes
    // were not equal, their order would come from the size and say nothing about ties.
    for (std::size_t i = 2; i < items.size(); ++i)
        ASSERT_EQ(items[i].size, items[1].size);
}

TEST_F(JunkScan, LinksAreNeverCandidatesAndNeverFollowed) {
    // One MiB is far more than the real content of the cache, so a link that was followed would
    // show up in the size.
    const auto big = account.tree.file("outside/big", 1 << 20);
    const auto outsideFolder = account.tree.folder("outside");
    account.tree.symlink(at(kCache, "to-file"), big);
    account.tree.symlink(at(kCache, "to-folder"), outsideFolder);
    account.tree.symlink(at(kCache, "dangling"), "/nonexistent/x");
    account.tree.symlink(at(kData, "xorg/to-file.log"), big);
    account.tree.symlink(at(kTmp, "to-folder"), outsideFolder);
    account.tree.symlink(at(kData, "Linkedleftover"), outsideFolder);
    // The folder holds 4096 bytes of its own and a link to the big file. It must be listed with
    // the size of the inner file alone.
    const auto inner = put(kCache, "real/inner", 4096);
    account.tree.symlink(at(kCache, "real/to-big"), big);

    const auto items = JunkScanner::scan();
    EXPECT_EQ(names(items), std::vector<std::string>{"real"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].size, TestSupport::allocatedBytes(inner));
}

struct AgeCase {
    const char *place;
    std::int64_t secondsAgo;
    bool present;
};
void PrintTo(const AgeCase &c, std::ostream *os) {
    *os << c.place << " " << c.secondsAgo << "s ago";
}

// JunkScan already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class JunkAge : public JunkScan, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(JunkAge, OnlyTemporaryEntriesMustBeTwoCalendarDaysOld) {
    // Margins of hours keep a daylight-saving change from moving an entry across the limit.
    const AgeCase c = GetParam();
    // The entry has content because one of size zero would be dropped whatever its age. It is aged
    // after writing, since writing renews its modification time.
    put(c.place, "entry", 5000);
    account.tree.age(at(c.place, "entry"), c.secondsAgo);
    EXPECT_EQ(find(JunkScanner::scan(), "entry") != nullptr, c.present);
}

// The cases closest to the limit are 45 hours, still too young, and 51 hours, old enough. Cache
// and log entries are listed even at age zero, which shows that the rule belongs to the temporary
// folder alone.
INSTANTIATE_TEST_SUITE_P(
    Ages, JunkAge,
    ::testing::Values(AgeCase{kTmp, 0, false}, AgeCase{kTmp, 1 * kDay, false},
                      AgeCase{kTmp, 2 * kDay - 3 * 3600, false},
                      AgeCase{kTmp, 2 * kDay + 3 * 3600, true}, AgeCase{kTmp, 3 * kDay, true},
                      AgeCase{kTmp, 400 * kDay, true}, AgeCase{kCache, 0, true},
                      AgeCase{kCache, 1 * kDay, true}, AgeCase{kCache, 400 * kDay, true},
                      AgeCase{"home/.local/share/xorg/", 0, true}));

// The age is measured from the clock the program reads, so a test can move it: an entry made
// now is old once the clock says three days later, and not yet when it says one day later.
TEST_F(JunkScan, TheAgeIsMeasuredFromTheClockThePlatformGives) {
    // The entry is not aged here: its time stamp stays at the real present and the clock moves
    // instead.
    put(kTmp, "entry", 5000);
    for (const auto &[daysLater, present] : {std::pair{1, false}, std::pair{3, true}}) {
        timespec later = Clock::now();
        later.tv_sec += daysLater * kDay;
        Clock::setForTesting(later);
        EXPECT_EQ(find(JunkScanner::scan(), "entry") != nullptr, present) << daysLater;
    }
    // Gives the clock back, which also keeps the shifted time from reaching later tests. The entry
    // is then too young again.
    Clock::setForTesting(std::nullopt);
    EXPECT_EQ(find(JunkScanner::scan(), "entry"), nullptr);
}

TEST_F(JunkScan, AnEntryWhoseAttributesCannotBeReadKeepsUnlessItsOwnerMatters) {
    // A folder that may be listed but not searched: its children have no readable attributes.
    const auto locked = account.tree.folder("locked");
    // The file must be created before the mode changes, because without search permission an
    // ordinary user could not add it.
    put("locked/", "fresh", 5000);
    account.tree.setMode("locked", 0644);
    // Root may search a folder whatever its mode, so the reading has to happen as an ordinary user
    // for the attributes to be out of reach.
    const std::string seen = TestSupport::runUnprivileged([&] {
        std::string out;
        // The file is brand new and would fail the two-day rule if its time could be read. Its
        // presence in the output shows that an unknown age does not exclude an entry.
        for (const auto &item : JunkScanner::children(locked, JunkKind::temporary, 2))
            out += std::string(item.name()) + ":" + std::to_string(item.size) + ":" + item.origin +
                   ";";
        out += "|";
        // getuid() runs inside the callback, so the owner asked for is the unprivileged user and
        // not the one who started the test.
        for (const auto &item : JunkScanner::children(locked, JunkKind::temporary, 2,
                                                      static_cast<std::uint32_t>(::getuid())))
            out += std::string(item.name()) + ";";
        return out;
    });
    // Search permission has to come back, or an ordinary user could not delete the file when the
    // tree is cleaned up.
    account.tree.setMode("locked", 0755);
    // Kept with no known age and measured as 0 (so a scan would drop it); with an owner rule,
    // an unknown owner is not the user.
    EXPECT_EQ(seen, "fresh:0:fresh;|");
}

TEST_F(JunkScan, HiddenEntriesWeighNothingAndEmptyEntriesAreDropped) {
    put(kCache, ".hidden-cache", 5000);
    // A visible folder whose content is all hidden measures zero and is dropped, just like an
    // empty one.
    put(kCache, "only-hidden/.a", 5000);
    put(kCache, "only-hidden/.sub/b", 5000);
    const auto visible = put(kCache, "mixed/visible", 3000);
    put(kCache, "mixed/.dot", 7000);
    put(kCache, "mixed/.sub/deep", 7000);
    put(kCache, "empty-file", 0);
    account.tree.folder(at(kCache, "empty-folder/inner"));
    // The file claims 64 MiB but has no data blocks. Measuring by length instead of allocation
    // would put it at the top of the list.
    account.tree.sparseFile(at(kCache, "sparse"), 64 << 20);
    account.tree.fifo(at(kCache, "fifo"));
    put(kData, ".Hiddenleftover/x", 5000);

    const auto items = JunkScanner::scan();
    EXPECT_EQ(names(items), std::vector<std::string>{"mixed"});
    ASSERT_EQ(items.size(), 1u);
    // Of the three files in "mixed" just the visible one counts; the two of 7000 bytes, one hidden
    // itself and one in a hidden folder, add nothing.
    EXPECT_EQ(items[0].size, TestSupport::allocatedBytes(visible));
}

// Passing the name through decoded text would replace the lone byte, and the resulting path would
// no longer lead to the folder on disk. The name, path and origin are therefore compared as bytes.
TEST_F(JunkScan, NamesThatAreNotUtf8KeepTheirBytes) {
    put(kCache, "caf\xe9/x", 5000);
    put(kData, "Gr\xfcnwerk/x", 5000);
    const auto items = JunkScanner::scan();
    const JunkItem *cache = find(items, "caf\xe9");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->path, account.cache("caf\xe9"));
    EXPECT_EQ(cache->origin, "caf\xe9");
    const JunkItem *leftover = find(items, "Gr\xfcnwerk");
    ASSERT_NE(leftover, nullptr);
    EXPECT_EQ(leftover->origin, "Aplicaci\u00f3n no encontrada: Gr\xfcnwerk");
}

TEST_F(JunkScan, TemporaryEntriesOfOtherUsersAreNeverCandidates) {
    if (!TestSupport::isRoot())
        GTEST_SKIP() << "making an entry of another user needs root";
    const auto mine = put(kTmp, "mine", 5000);
    const auto theirs = put(kTmp, "theirs", 5000);
    account.tree.age(at(kTmp, "mine"), 3 * kDay);
    account.tree.age(at(kTmp, "theirs"), 3 * kDay);
    // 65534 is the usual number of the user and group nobody. It has to match the user that
    // runUnprivileged switches to, or the second half of the test would find nothing.
    ASSERT_EQ(::lchown(theirs.c_str(), 65534, 65534), 0);
    // Like the real /tmp, every user may add to it: each could trash their own entries there.
    account.tree.setMode("tmp", 01777);

    // Root could delete both entries, but the rule compares owners, not rights, so root too is
    // offered just its own.
    const auto asRoot = JunkScanner::scan();
    EXPECT_NE(find(asRoot, "mine"), nullptr);
    EXPECT_EQ(find(asRoot, "theirs"), nullptr);

    // The same folder seen by nobody: the roles swap.
    const std::string asNobody = TestSupport::runUnprivileged([] {
        std::string out;
        // Other kinds are filtered out so that the comparison below concerns the temporary folder
        // alone.
        for (const auto &item : JunkScanner::scan())
            if (item.kind == JunkKind::temporary)
                out += std::string(item.name()) + ";";
        return out;
    });
    EXPECT_EQ(asNobody, "theirs;");
}

// One variable pointed at a folder that holds far more than the variable is meant for, such as the
// home folder or the root of the disk.
struct SwallowCase {
    const char *variable;
    const char *target; // relative to the tree; "" for "/"
};
void PrintTo(const SwallowCase &c, std::ostream *os) {
    *os << c.variable << "=" << (*c.target ? c.target : "/");
}

class SwallowingPlace : public JunkScan, public ::testing::WithParamInterface<SwallowCase> {};

TEST_P(SwallowingPlace, IsNotReadSoTheUsersOwnFilesAreNeverOffered) {
    // Old enough to pass the temporary age test, big enough to be listed.
    for (const char *rel : {"home/Documents/letter.odt", "home/Projects/x", "home/Musica/x",
                            "home/.local/share/Foob/x", "home/.config/Zorblax/x"}) {
        account.tree.file(rel, 5000);
        // Cuts the path at its last slash and ages the parent: "home/Documents/letter.odt" gives
        // "home/Documents", the entry that would be offered if home were read as a temporary
        // folder.
        account.tree.age(std::string(rel).substr(0, std::string(rel).rfind('/')), 3 * kDay);
    }
    // These come last because creating files and folders inside them renews their times. With the
    // variable set to ".", home and tmp are themselves the entries of the place.
    for (const char *rel : {"home", "tmp"})
        account.tree.age(rel, 3 * kDay);
    const std::string target = *GetParam().target ? account.tree.path(GetParam().target) : "/";
    account.point(GetParam().variable, target);
    for (const JunkItem &item : JunkScanner::scan()) {
        const std::string name(item.name());
        EXPECT_TRUE(name != "Documents" && name != "Projects" && name != "Musica" &&
                    name != "home" && name != "tmp")
            << name;
        // Foob and Zorblax may still be listed as leftovers, which are not safe for bulk cleaning.
        // With the cache pointed at home/.local/share, reading it would offer Foob as a cache item
        // that is safe, and this catches it.
        if (item.isSafeForBulk) {
            EXPECT_TRUE(name != "Foob" && name != "Zorblax") << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, SwallowingPlace,
    ::testing::Values(SwallowCase{"XDG_CACHE_HOME", "home"}, SwallowCase{"XDG_CACHE_HOME", ""},
                      SwallowCase{"XDG_CACHE_HOME", "home/.local/share"},
                      SwallowCase{"TMPDIR", "home"}, SwallowCase{"TMPDIR", "."},
                      SwallowCase{"XDG_DATA_HOME", "home"}, SwallowCase{"XDG_CONFIG_HOME", "home"},
                      SwallowCase{"XDG_CONFIG_HOME", "."}));

TEST_F(JunkScan, MissingPlacesContributeNothing) {
    account.point("XDG_CACHE_HOME", account.tree.path("nowhere/cache"));
    account.point("XDG_CONFIG_HOME", account.tree.path("nowhere/config"));
    // One real leftover shows that the scan carries on past the missing folders instead of giving
    // up with an empty list.
    put(kData, "Foob/x", 5000);
    EXPECT_EQ(names(JunkScanner::scan()), std::vector<std::string>{"Foob"});
}

// Calls allocatedSize directly, so it needs a plain tree and no account.
TEST(JunkAllocatedSize, FilesFoldersLinksAndSpecialFiles) {
    TestSupport::TempTree tree;
    const auto file = tree.file("f", 10000);
    tree.file("d/a", 5000);
    tree.file("d/sub/b", 9000);
    tree.file("d/.c", 9000);
    tree.symlink("d/link", file);
    tree.symlink("link", tree.path("d"));
    tree.fifo("fifo");
    EXPECT_EQ(JunkScanner::allocatedSize(file), TestSupport::allocatedBytes(file));
    // The folder's size is the sum of a and sub/b. The hidden .c and the link to f are left out,
    // though both lie inside it.
    EXPECT_EQ(JunkScanner::allocatedSize(tree.path("d")),
              TestSupport::allocatedBytes(tree.path("d/a")) +
                  TestSupport::allocatedBytes(tree.path("d/sub/b")));
    // A link given as the starting point is not followed either: it counts as 0, although the
    // folder it leads to does not.
    EXPECT_EQ(JunkScanner::allocatedSize(tree.path("link")), 0);
    EXPECT_EQ(JunkScanner::allocatedSize(tree.path("fifo")), 0);
    // A path that does not exist gives 0 rather than an error, so an entry that vanishes before it
    // is measured simply weighs nothing.
    EXPECT_EQ(JunkScanner::allocatedSize(tree.path("missing")), 0);
}

} // namespace
} // namespace moravik

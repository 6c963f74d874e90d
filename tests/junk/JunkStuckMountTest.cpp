// Mounts that stop answering inside the junk places (a FUSE file system of the test's own, in
// this process's private mount namespace): the junk scan never waits on a mount it leaves out,
// and ends with the other items.

#include "junk/JunkScanner.h"

#include "JunkAccount.h"
#include "StuckMount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace moravik {
namespace {

// Far beyond any wait the scanner allows itself; only a call that waits for the mount reaches it.
constexpr auto kGenerousBound = std::chrono::seconds(30);

class JunkStuckMountTest : public ::testing::Test {
protected:
    // Mounts a stuck file system showing `backing` over `at` (both relative to the account's
    // tree), or skips.
    void mountStuck(const std::string &backing, const std::string &at) {
        account.tree.file(backing + "/remoto/foto.jpg", 50000);
        mount = std::make_unique<TestSupport::StuckMount>(account.tree.path(backing),
                                                          account.tree.folder(at));
        if (!mount->mounted())
            GTEST_SKIP() << "cannot mount a FUSE file system here: " << mount->why();
        mount->stick();
    }

    // Runs the scan here while a watchdog waits for it; past kGenerousBound the watchdog lets
    // the mount answer, so a scan that waits for it still ends. True when it ended on its own.
    bool endsWhileTheMountIsStuck(const std::function<void()> &work) {
        return mount->endsWhileStuck(kGenerousBound, work);
    }

    static std::vector<std::string> names(const std::vector<JunkItem> &items) {
        std::vector<std::string> out;
        for (const JunkItem &i : items)
            out.emplace_back(i.name());
        return out;
    }

    TestSupport::JunkAccount account;
    std::unique_ptr<TestSupport::StuckMount> mount; // after the account: it ends first
};

TEST_F(JunkStuckMountTest, AMountDirectlyInTheCacheFolderIsLeftOutUntouched) {
    account.tree.file("home/.cache/com.example.Editor/blob", 20000);
    account.tree.file("home/.cache/thumbnails/a.png", 8000);
    mountStuck("backing", "home/.cache/sshfs-servidor");
    std::vector<JunkItem> items;
    EXPECT_TRUE(endsWhileTheMountIsStuck([&] { items = JunkScanner::scan(); }));
    EXPECT_EQ(names(items), (std::vector<std::string>{"com.example.Editor", "thumbnails"}));
}

TEST_F(JunkStuckMountTest, AMountDeeperInACacheFolderAddsNothingAndHoldsNothing) {
    account.tree.file("home/.cache/com.example.Editor/blob", 20000);
    account.tree.file("home/.cache/thumbnails/a.png", 8000);
    mountStuck("backing", "home/.cache/com.example.Editor/remoto");
    std::vector<JunkItem> items;
    EXPECT_TRUE(endsWhileTheMountIsStuck([&] { items = JunkScanner::scan(); }));
    ASSERT_EQ(names(items), (std::vector<std::string>{"com.example.Editor", "thumbnails"}));
    EXPECT_LT(items[0].size, 50000); // the mounted photo is not on this disk
}

TEST_F(JunkStuckMountTest, ACacheFolderOnADeadMountIsLeftOutAfterABoundedWait) {
    account.tree.file("tmp/old-build", 12000);
    account.tree.age("tmp/old-build", 3 * 24 * 3600);
    account.tree.file("home/.config/Zorblax/settings.ini", 4000);
    account.tree.file("backing/com.example.Editor/blob", 20000);
    mountStuck("backing", "cache-remota");
    account.point("XDG_CACHE_HOME", account.tree.path("cache-remota"));
    // Twice, as "Analizar basura" pressed again: the second scan waits no longer than the first.
    for (int scan = 0; scan < 2; ++scan) {
        JunkScanner::Report report;
        EXPECT_TRUE(endsWhileTheMountIsStuck([&] { report = JunkScanner::scanWithReport(); }));
        EXPECT_EQ(names(report.items), (std::vector<std::string>{"old-build", "Zorblax"}));
        EXPECT_EQ(report.silentPlaces, std::vector<std::string>{account.tree.path("cache-remota")});
        EXPECT_FALSE(report.leftoversUnchecked);
    }
}

TEST_F(JunkStuckMountTest, ALinkInTheConfigFolderToADeadMountIsNeitherFollowedNorOffered) {
    account.tree.file("home/.config/Zorblax/settings.ini", 4000);
    mountStuck("backing", "remoto");
    account.tree.symlink("home/.config/Remoto", account.tree.path("remoto/remoto"));
    std::vector<JunkItem> items;
    EXPECT_TRUE(endsWhileTheMountIsStuck([&] { items = JunkScanner::scan(); }));
    EXPECT_EQ(names(items), (std::vector<std::string>{"Zorblax"}));
}

TEST_F(JunkStuckMountTest, APathFolderOnADeadMountHoldsNothingAndNoLeftoverIsGuessed) {
    // What that folder holds is unknown: its programs' data must not look left behind.
    account.tree.file("home/.cache/com.example.Editor/blob", 20000);
    account.tree.file("home/.config/Zorblax/settings.ini", 4000);
    mountStuck("backing", "bin-remoto");
    account.point("PATH", account.tree.path("bin") + ":" + account.tree.path("bin-remoto"));
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        JunkScanner::Report report;
        EXPECT_TRUE(endsWhileTheMountIsStuck([&] { report = JunkScanner::scanWithReport(); }));
        EXPECT_EQ(names(report.items), (std::vector<std::string>{"com.example.Editor"}));
        EXPECT_TRUE(report.silentPlaces.empty());
        EXPECT_TRUE(report.leftoversUnchecked);
    }
}

} // namespace
} // namespace moravik

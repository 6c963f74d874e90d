// A scan of a folder that holds a mount whose file system stopped answering (a FUSE file
// system of the test's own, in this process's private mount namespace): the scan ends with
// everything else and counts the mount as a folder it could not read.

#include "spacemap/FileScanner.h"

#include "StuckMount.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>

namespace moravik {
namespace {

// Far beyond any wait the walk allows itself; only a scan that waits for the mount reaches it.
constexpr auto kGenerousBound = std::chrono::seconds(30);

std::set<std::string> paths(const ScanResult &r) {
    std::set<std::string> out;
    for (std::size_t i = 0; i < r.files.size(); ++i)
        out.insert(r.files.pathAt(i));
    return out;
}

class StuckMountScan : public ::testing::Test {
protected:
    void SetUp() override {
        tree.file("fotos/playa.jpg", 50'000);
        tree.file("notas.txt", 3'000);
        backing.file("remoto/video.mp4", 90'000);
        mount = std::make_unique<TestSupport::StuckMount>(backing.root(), tree.folder("nas"));
        if (!mount->mounted())
            GTEST_SKIP() << "cannot mount a FUSE file system here: " << mount->why();
    }

    TestSupport::TempTree tree;
    TestSupport::TempTree backing;
    std::unique_ptr<TestSupport::StuckMount> mount; // after the trees: it ends first
};

TEST_F(StuckMountScan, AnsweringTheMountIsWalkedLikeAnyFolder) {
    const ScanResult r = FileScanner::scan(tree.root(), {}, 4);
    EXPECT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.skipped, 0);
}

TEST_F(StuckMountScan, AMountThatStoppedAnsweringIsCountedUnreadableAndTheRestIsThere) {
    mount->stick();
    for (const unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        ScanResult r;
        EXPECT_TRUE(mount->endsWhileStuck(
            kGenerousBound, [&] { r = FileScanner::scan(tree.root(), {}, workers); }));
        // The photo, the notes and the fixture's flag beside the mount point.
        EXPECT_EQ(paths(r),
                  (std::set<std::string>{tree.path("fotos/playa.jpg"), tree.path("notas.txt"),
                                         tree.path("nas.stuck")}));
        EXPECT_EQ(r.skipped, 1);
        EXPECT_EQ(r.unreadableFolders, std::vector<std::string>{tree.path("nas")});
    }
}

TEST_F(StuckMountScan, ARootOnAMountThatStoppedAnsweringIsNotWalked) {
    mount->stick();
    ScanResult r;
    EXPECT_TRUE(mount->endsWhileStuck(kGenerousBound,
                                      [&] { r = FileScanner::scan(tree.path("nas"), {}, 4); }));
    EXPECT_EQ(r.files.size(), 0u);
    EXPECT_EQ(r.skipped, 1); // nothing could be walked
}

} // namespace
} // namespace moravik

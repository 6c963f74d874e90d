// The FUSE fixture itself: it shows its backing folder, holds calls once stuck, and answers the
// held calls once released.

#include "StuckMount.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace moravik {
namespace {

std::set<std::string> names(const std::string &folder) {
    std::set<std::string> out;
    DIR *d = ::opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty set as one without entries.
    if (!d)
        return out;
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            out.insert(name);
    }
    ::closedir(d);
    return out;
}

TEST(StuckMountTest, ShowsItsFolderHoldsCallsWhileStuckAndAnswersThemOnceReleased) {
    TestSupport::TempTree tree;
    tree.file("backing/song.ogg", 5000);
    // The literal is split after \xff because the c of cover is a hex digit and would be read as
    // part of the escape.
    tree.file("backing/album/\xff"
              "cover.jpg",
              100);
    const std::string at = tree.folder("mount");
    TestSupport::StuckMount mount(tree.path("backing"), at);
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here: " << mount.why();

    EXPECT_EQ(names(at), (std::set<std::string>{"album", "song.ogg"}));
    EXPECT_EQ(names(at + "/album"), std::set<std::string>{"\xff"
                                                          "cover.jpg"});
    struct stat st {};
    ASSERT_EQ(::lstat((at + "/song.ogg").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 5000);

    mount.stick();
    std::atomic<bool> answered = false;
    std::set<std::string> heldResult;
    // The listing gets a thread of its own, since in this one it would block before release() is
    // reached.
    std::thread held([&] {
        heldResult = names(at + "/album");
        answered = true;
    });
    // The listing cannot end before the release; only the result after it is asserted.
    EXPECT_FALSE(answered.load());
    mount.release();
    // The join comes before heldResult is read, as the set itself has no lock.
    held.join();
    EXPECT_TRUE(answered.load());
    EXPECT_EQ(heldResult, std::set<std::string>{"\xff"
                                                "cover.jpg"});
}

TEST(StuckMountTest, TheEndOfTheFixtureFreesACallStillHeld) {
    TestSupport::TempTree tree;
    tree.file("backing/a", 10);
    const std::string at = tree.folder("mount");
    // Declared outside the block so that it outlives the mount; after a skip it holds no thread
    // and can be destroyed without a join.
    std::thread held;
    {
        TestSupport::StuckMount mount(tree.path("backing"), at);
        if (!mount.mounted())
            GTEST_SKIP() << "cannot mount a FUSE file system here: " << mount.why();
        mount.stick();
        held = std::thread([at] { names(at); });
    }
    // Nothing called release(), so a call still held has to be ended by the mount's destructor, or
    // this join would not return. What is listed next is the plain empty folder beneath the mount.
    held.join();
    EXPECT_TRUE(names(at).empty());
}

} // namespace
} // namespace moravik

int main(int argc, char **argv) {
    // Before any thread starts, so the whole process shares the private namespace.
    moravik::TestSupport::enterPrivateMountNamespace();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

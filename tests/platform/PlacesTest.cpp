/*
 * Checks how the user's folders are worked out from the environment and from user-dirs.dirs. The
 * fixture points HOME and XDG_CONFIG_HOME into a temporary tree, a test may write the file there,
 * and userDir() is then asked for each role. Environment variables outlive a test, so each test
 * sets the ones it relies on before the first call.
 */
#include "platform/Places.h"

#include "TempTree.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace moravik {
namespace {

class UserDirs : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = tree_.folder("home");
        config_ = tree_.folder("home/.config");
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    void writeUserDirs(const std::string &text) {
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the test asks for a folder.
        std::ofstream(config_ + "/user-dirs.dirs", std::ios::binary) << text;
    }
    TestSupport::TempTree tree_;
    std::string home_, config_;
};

TEST_F(UserDirs, DefaultsWithoutAFile) {
    EXPECT_EQ(Places::userDir(Places::UserDir::music), home_ + "/Music");
    EXPECT_EQ(Places::userDir(Places::UserDir::videos), home_ + "/Videos");
    EXPECT_EQ(Places::userDir(Places::UserDir::download), home_ + "/Downloads");
}

TEST_F(UserDirs, ReadsTheFileAndTurnsOffRolesSetToHome) {
    // A role set to the home folder is turned off, with or without a trailing slash, and gives no
    // value instead of the default. The other paths are kept as bytes, even where they are not
    // UTF-8.
    writeUserDirs("# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME\"\n"
                  "XDG_MUSIC_DIR=\"$HOME/M\xc3\xbasica\"\n"
                  "XDG_VIDEOS_DIR=\"/media/disk/V\xff\"\n"
                  "XDG_PICTURES_DIR=\"$HOME/\"\n"
                  "XDG_DOCUMENTS_DIR=relative\n");
    EXPECT_EQ(Places::userDir(Places::UserDir::desktop), std::nullopt);
    EXPECT_EQ(Places::userDir(Places::UserDir::pictures), std::nullopt);
    EXPECT_EQ(Places::userDir(Places::UserDir::music), home_ + "/M\xc3\xbasica");
    EXPECT_EQ(Places::userDir(Places::UserDir::videos), "/media/disk/V\xff");
    // An invalid line is ignored and the default stands.
    EXPECT_EQ(Places::userDir(Places::UserDir::documents), home_ + "/Documents");
}

TEST(BaseFolders, FollowTheEnvironmentAndFallBackUnderHome) {
    ::setenv("HOME", "/home/ana/", 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    // The trailing slash of HOME is dropped, so the paths built on it have no double slash.
    EXPECT_EQ(Places::homeFolder(), "/home/ana");
    EXPECT_EQ(Places::cacheHome(), "/home/ana/.cache");
    EXPECT_EQ(Places::dataHome(), "/home/ana/.local/share");
    EXPECT_EQ(Places::configHome(), "/elsewhere/config");
    ::setenv("TMPDIR", "/no/such/folder", 1);
    // A TMPDIR that does not exist is passed over.
    EXPECT_EQ(Places::temporaryFolder(), "/tmp");
}

} // namespace
} // namespace moravik

/*
 * Gives the test process an account of its own for as long as the tests run. Set-up makes a
 * uniquely named root under the test folder base and points the environment at folders inside it;
 * tear-down deletes that root. The variables are not restored afterwards.
 */
#include "IsolatedAccount.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace moravik::TestSupport {

namespace {

class IsolatedAccount : public ::testing::Environment {
public:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in place, so the pattern then holds the real
        // path.
        std::string pattern = testFolderBase() + "/moravik-account-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        // Mode 0711: other users can pass through to a path they know, but cannot list the root.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all |
                                                std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_exec);
        const auto set = [&](const char *var, const std::string &sub) {
            const std::string p = root_ + "/" + sub;
            std::filesystem::create_directories(p);
            ::setenv(var, p.c_str(), 1);
        };
        set("HOME", "home");
        set("TMPDIR", "tmp");
        set("XDG_CACHE_HOME", "home/.cache");
        set("XDG_CONFIG_HOME", "home/.config");
        set("XDG_DATA_HOME", "home/.local/share");
        set("XDG_STATE_HOME", "home/.local/state");
        const std::string runtime = root_ + "/runtime";
        std::filesystem::create_directories(runtime);
        // The XDG specification wants the runtime folder open to its owner alone.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::string root_;
};

} // namespace

::testing::Environment *isolatedAccount() {
    // GoogleTest takes ownership once this is registered, so callers must not delete it.
    return new IsolatedAccount;
}

std::string testFolderBase() {
    // A variable set to an empty string counts as unset.
    if (const char *base = std::getenv("MORAVIK_TEST_TMP"); base && *base)
        return base;
    return ::access("/var/tmp", W_OK | X_OK) == 0 ? "/var/tmp" : "/tmp";
}

} // namespace moravik::TestSupport

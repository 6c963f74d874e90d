#pragma once
// A FUSE file system that shows a backing folder, answers normally until the test calls
// stick(), then holds every call until release(). It lives in the test process's private mount
// namespace (enterPrivateMountNamespace, called by main while the process has one thread), so
// nothing outside the test sees it.
//
// Declare it after anything whose destruction may wait on a held call: its destructor releases
// the calls, unmounts and ends the file system's process, so nothing stays blocked.

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace moravik::TestSupport {

// unshare(CLONE_NEWNS) with no propagation back. Call from main before any thread starts;
// false where the process lacks the privilege.
bool enterPrivateMountNamespace();

class StuckMount {
public:
    // Mounts a view of `backing` (an existing folder) over `mountPoint` (an existing empty
    // folder), with `source` as the mount table's source. On failure mounted() is false and
    // why() says what is missing, for GTEST_SKIP.
    StuckMount(std::string backing, std::string mountPoint, std::string source = "moravik-stuck");
    ~StuckMount();
    StuckMount(const StuckMount &) = delete;
    StuckMount &operator=(const StuckMount &) = delete;

    bool mounted() const { return pid_ > 0; }
    const std::string &why() const { return why_; }
    const std::string &mountPoint() const { return mountPoint_; }

    // From now on every call on the mount waits.
    void stick();
    // Held calls and later ones are answered again.
    void release();
    // Runs `work` here while a watchdog waits for it; past `bound` the watchdog releases the
    // mount, so a `work` that waits on it still ends. True when it ended on its own.
    bool endsWhileStuck(std::chrono::milliseconds bound, const std::function<void()> &work);

private:
    std::string backing_;
    std::string mountPoint_;
    std::string flag_;
    std::string why_;
    pid_t pid_ = -1;
};

} // namespace moravik::TestSupport

#include "StuckMount.h"

#include "ReadAll.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace moravik::TestSupport {
namespace {

bool privateMounts = false;

// Debian's interpreter, where python3-fusepy is installed, whatever else is on PATH.
constexpr const char *kPython = "/usr/bin/python3";

std::string readLine(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        const auto n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            return line;
        line.push_back(c);
    }
}

} // namespace

bool enterPrivateMountNamespace() {
    privateMounts = ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return privateMounts;
}

StuckMount::StuckMount(std::string backing, std::string mountPoint, std::string source)
    : backing_(std::move(backing)), mountPoint_(std::move(mountPoint)) {
    if (!privateMounts) {
        why_ = "no private mount namespace (needs CAP_SYS_ADMIN)";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        why_ = std::string("/dev/fuse: ") + std::strerror(errno);
        return;
    }
    if (::access(kPython, X_OK) != 0) {
        why_ = std::string(kPython) + ": " + std::strerror(errno);
        return;
    }
    // The flag lives beside the mount point, outside the mount, so flipping it never waits.
    flag_ = mountPoint_ + ".stuck";
    ::unlink(flag_.c_str());

    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        why_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::string script = std::string(MORAVIK_TEST_SUPPORT_DIR) + "/stuck_mount.py";
    const pid_t pid = ::fork();
    if (pid < 0) {
        why_ = std::string("fork: ") + std::strerror(errno);
        return;
    }
    if (pid == 0) {
        // The file system keeps the namespace alive: it must not outlive a crashed test.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execl(kPython, kPython, "-W", "ignore", script.c_str(), backing_.c_str(),
                mountPoint_.c_str(), flag_.c_str(), source.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // "ready" comes from the file system's init, which the kernel sends once mounted; EOF
    // means the process ended without mounting.
    if (readLine(out[0]) == "ready") {
        pid_ = pid;
        ::close(err[0]);
    } else {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        why_ = "the FUSE file system did not mount: " + readAll(err[0]);
        ::close(err[0]);
    }
    ::close(out[0]);
}

StuckMount::~StuckMount() {
    if (!mounted())
        return;
    release();
    // A lazy unmount then the end of the process: any call still in the kernel fails with
    // ENOTCONN instead of waiting.
    ::umount2(mountPoint_.c_str(), MNT_DETACH);
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
        ::usleep(10000);
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
}

void StuckMount::stick() {
    if (!mounted())
        return;
    const int fd = ::open(flag_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

void StuckMount::release() {
    if (!flag_.empty())
        ::unlink(flag_.c_str());
}

bool StuckMount::endsWhileStuck(std::chrono::milliseconds bound,
                                const std::function<void()> &work) {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool released = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!cv.wait_for(lock, bound, [&] { return done; })) {
            released = true;
            release();
        }
    });
    work();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    cv.notify_all();
    watchdog.join();
    return !released;
}

} // namespace moravik::TestSupport

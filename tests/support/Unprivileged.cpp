/*
 * Forks a child that gives up root, runs the callback there and pipes its text back; the exit
 * status tells the parent whether to keep that text.
 */
#include "Unprivileged.h"

#include "ReadAll.h"

#include <grp.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace moravik::TestSupport {

bool isRoot() {
    return ::geteuid() == 0;
}

std::string runUnprivileged(const std::function<std::string()> &body) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0) {
            const gid_t nobody = 65534;
            // The uid goes last: without root, the two group calls would be refused.
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(3);
        }
        const std::string out = body();
        std::size_t done = 0;
        // A write may take only part: if 60 of 100 bytes go, the next starts at 60 with 40 left.
        while (done < out.size()) {
            const auto n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                ::_exit(4);
            done += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    // Drain before waitpid: a child with more text than the pipe holds blocks in write, so waiting
    // first would hang both.
    std::string out = readAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("unprivileged child failed");
    return out;
}

} // namespace moravik::TestSupport

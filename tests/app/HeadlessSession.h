#pragma once
// A throw-away Wayland session for start-up tests: a headless compositor and programs run as an
// unprivileged user (sway refuses root; CI runs as root), each with an environment built from
// nothing, so no X display, Qt platform choice or account of the caller leaks in.

#include "TempTree.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace moravik::TestSupport {

// Full path of `name` on PATH, or empty.
std::string findProgram(const std::string &name);

// Polls `done` until it holds or `limit` passes; false when it never held.
bool waitUntil(const std::function<bool()> &done,
               std::chrono::seconds limit = std::chrono::seconds(40));

class HeadlessSession {
public:
    HeadlessSession();
    ~HeadlessSession(); // ends every process it started, compositor last
    HeadlessSession(const HeadlessSession &) = delete;
    HeadlessSession &operator=(const HeadlessSession &) = delete;

    // Starts the compositor (argv[0] a full path) with `env` added to the session's own, and
    // waits for its socket `socketName` in the runtime folder. False (with `why`) when it could
    // not start here.
    bool startCompositor(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                         const std::string &socketName, std::string &why);

    // A copy of `program` the unprivileged user may run; the QML is compiled in, so the binary
    // alone is the program.
    std::string installProgram(const std::string &program);

    // Starts a client of the compositor; its output goes to log(pid).
    pid_t start(const std::vector<std::string> &argv, const std::vector<std::string> &env = {});
    // Runs `body` in a child process as the unprivileged user (a stand-in service, say); the
    // child ends with its return value.
    pid_t startChild(const std::function<int()> &body);
    // Runs a client to its end and returns its standard output; `ok` tells whether it exited 0.
    std::string run(const std::vector<std::string> &argv, bool &ok,
                    const std::vector<std::string> &env = {});

    bool isRunning(pid_t pid) const;
    std::string log(pid_t pid) const;

    const std::string &home() const { return home_; }
    const std::string &runtimeDir() const { return runtime_; }

private:
    std::vector<std::string> environment(const std::vector<std::string> &extra) const;
    pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, int out);
    void stop(pid_t pid);

    TempTree tree_;
    std::string home_;
    std::string runtime_;
    std::string socket_;
    pid_t compositor_ = -1;
    std::vector<pid_t> clients_;
    mutable std::map<pid_t, int> ended_; // wait statuses of processes already reaped
};

} // namespace moravik::TestSupport

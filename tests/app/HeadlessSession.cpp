/*
 * Forks the programs of a test under a private home and runtime folder and follows them by pid.
 * The compositor and the clients pass through spawn, which sends their output to a log file named
 * by pid, while run hands it a pipe and reads that to the end. startCompositor stores the socket
 * name once the socket is there, and from then on environment adds WAYLAND_DISPLAY, so clients
 * belong after it. When isRunning or stop reaps a process, its wait status goes into ended_, which
 * answers later questions about that pid.
 */
#include "HeadlessSession.h"

#include "ReadAll.h"
#include "Unprivileged.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace moravik::TestSupport {

namespace {

constexpr uid_t nobody = 65534;

// Without root there is nothing to hand over: the children then run as the user who made the
// folders.
void giveToUser(const std::string &path) {
    if (isRoot() && ::chown(path.c_str(), nobody, nobody) != 0)
        throw std::runtime_error("chown " + path);
}

// Parent and child work out the same name on their own, the parent from fork's result and the
// child from getpid().
std::string logPath(const std::string &root, pid_t pid) {
    return root + "/log-" + std::to_string(pid);
}

} // namespace

std::string findProgram(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// The condition is asked before the clock, so one that comes true during the last sleep still
// counts.
bool waitUntil(const std::function<bool()> &done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

HeadlessSession::HeadlessSession() {
    // The unprivileged user must reach its folders through the fixture's root.
    ::chmod(tree_.root().c_str(), 0755);
    home_ = tree_.folder("home");
    runtime_ = tree_.folder("run");
    ::chmod(runtime_.c_str(), 0700); // Wayland and GLib refuse a runtime folder others can enter
    giveToUser(home_);
    giveToUser(runtime_);
}

HeadlessSession::~HeadlessSession() {
    for (const pid_t pid : clients_)
        stop(pid);
    if (compositor_ > 0)
        stop(compositor_);
}

// A process already reaped is not signalled, since the system may have given its pid to another.
// One that ignores SIGTERM for 10 seconds gets SIGKILL, after which the blocking waitpid is sure
// to return.
void HeadlessSession::stop(pid_t pid) {
    if (!isRunning(pid))
        return;
    ::kill(pid, SIGTERM);
    if (!waitUntil([&] { return !isRunning(pid); }, std::chrono::seconds(10))) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ended_[pid] = status;
    }
}

std::vector<std::string> HeadlessSession::environment(const std::vector<std::string> &extra) const {
    std::vector<std::string> env = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "HOME=" + home_,
        "XDG_RUNTIME_DIR=" + runtime_,
        "XDG_CONFIG_HOME=" + home_ + "/.config",
        "XDG_CACHE_HOME=" + home_ + "/.cache",
        "XDG_DATA_HOME=" + home_ + "/.local/share",
        "TMPDIR=" + home_,
        "LANG=C.UTF-8",
    };
    // Empty while the compositor itself is started, so it is not told to connect to another one.
    if (!socket_.empty())
        env.push_back("WAYLAND_DISPLAY=" + socket_);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// argv[0] must be a full path, because execve does not search PATH. Failures in the child show as
// exit codes: 125 for no log file, 126 for the change of user or folder, 127 for the exec.
pid_t HeadlessSession::spawn(const std::vector<std::string> &argv,
                             const std::vector<std::string> &env, int out) {
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char *> vars;
    for (const auto &v : env)
        vars.push_back(const_cast<char *>(v.c_str()));
    vars.push_back(nullptr);
    const std::string root = tree_.root();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        // Standard output and standard error both go to this descriptor, so the text run returns
        // holds the two mixed. The log is opened before the change of user, as the fixture's root
        // folder is not given to that user.
        int target = out;
        if (target < 0)
            target = ::open(logPath(root, ::getpid()).c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (target < 0)
            ::_exit(125);
        ::dup2(target, STDOUT_FILENO);
        ::dup2(target, STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::dup2(null, STDIN_FILENO);
        ::setsid(); // its own group, so the test's terminal signals stay the test's
        // Groups, then gid, then uid: once setuid has given up root, the other two would be
        // refused.
        if (isRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(126);
        if (::chdir(home_.c_str()) != 0)
            ::_exit(126);
        ::execve(args[0], args.data(), vars.data());
        ::_exit(127);
    }
    return pid;
}

bool HeadlessSession::startCompositor(const std::vector<std::string> &argv,
                                      const std::vector<std::string> &env,
                                      const std::string &socketName, std::string &why) {
    compositor_ = spawn(argv, environment(env), -1);
    const std::string socket = runtime_ + "/" + socketName;
    // Also ends when the compositor dies, so a failed start is reported at once and not after the
    // whole limit. The check below asks again, for a socket may outlive its process.
    const bool up = waitUntil([&] {
        struct stat st {};
        return ::stat(socket.c_str(), &st) == 0 || !isRunning(compositor_);
    });
    if (!up || !isRunning(compositor_)) {
        why = argv[0] + " did not start here:\n" + log(compositor_);
        return false;
    }
    socket_ = socketName;
    return true;
}

std::string HeadlessSession::installProgram(const std::string &program) {
    const std::string copy =
        tree_.folder("bin") + "/" + std::filesystem::path(program).filename().string();
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);
    return copy;
}

pid_t HeadlessSession::start(const std::vector<std::string> &argv,
                             const std::vector<std::string> &env) {
    const pid_t pid = spawn(argv, environment(env), -1);
    clients_.push_back(pid);
    return pid;
}

// The child runs on without an exec, so it keeps the test's own environment and memory. _exit
// skips the flushing of stdio buffers; a body that prints must flush for its text to reach the
// log.
pid_t HeadlessSession::startChild(const std::function<int()> &body) {
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        const int out = ::open(logPath(tree_.root(), ::getpid()).c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        if (isRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(126);
        ::_exit(body());
    }
    clients_.push_back(pid);
    return pid;
}

std::string HeadlessSession::run(const std::vector<std::string> &argv, bool &ok,
                                 const std::vector<std::string> &env) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = spawn(argv, environment(env), fds[1]);
    ::close(fds[1]);
    // Read before waiting: a child with more output than the pipe holds would block and never end.
    // End of file needs the parent's own write end closed first, as done above.
    std::string out = readAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// Asking also reaps: waitpid gives 0 only while the process runs. Any other result, an error
// included, is recorded as ended, so the pid is not waited for twice.
bool HeadlessSession::isRunning(pid_t pid) const {
    if (ended_.count(pid) != 0)
        return false;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0)
        return true;
    ended_[pid] = status;
    return false;
}

std::string HeadlessSession::log(pid_t pid) const {
    std::ifstream in(logPath(tree_.root(), pid));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace moravik::TestSupport

/*
 * Builds a throwaway tree of files, folders, links and special nodes for a test, and deletes it
 * afterwards. The constructor makes a uniquely named root, and the creating methods place entries
 * below it, making missing parents first. A failed system call there throws with the text of
 * errno, so a test does not go on with half a fixture. Clean-up runs from the destructor and
 * therefore passes over failures instead of throwing.
 */
#include "TempTree.h"

#include "IsolatedAccount.h"

#include <cerrno>
#include <dirent.h>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace moravik::TestSupport {

namespace {
void fail(const std::string &what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Makes each folder that ends at a slash, not the last component: "/a/b/c" makes "/a" and "/a/b".
// Starting at 1 skips the leading slash, and a folder that exists already is accepted.
void makeParents(const std::string &p) {
    std::string partial;
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (p[i] == '/') {
            partial = p.substr(0, i);
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                fail("mkdir " + partial);
        }
    }
}

// Removes a fixture tree with descriptor-relative calls only, so trees deeper than PATH_MAX and
// folders a test locked go too. Iterative: one open folder at a time, going up through "..".
void removeTree(const std::string &root) {
    ::chmod(root.c_str(), 0700);
    // O_NOFOLLOW makes this fail when the root is itself a link, so the link is unlinked and its
    // target is left alone.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlink(root.c_str());
        return;
    }
    // The stack of folders from the root down to the open one. Names are kept because a folder can
    // only be removed from its parent, after the walk has left it.
    std::vector<std::pair<std::string, std::vector<std::string>>> frames; // (name, subfolders left)
    frames.emplace_back("", std::vector<std::string>{});
    bool fresh = true;
    for (;;) {
        auto &frame = frames.back();
        if (fresh) {
            // closedir() closes the descriptor it was given, so the stream gets a duplicate and fd
            // stays usable for the calls below.
            DIR *dir = ::fdopendir(::dup(fd));
            while (dir) {
                const dirent *e = ::readdir(dir);
                if (!e)
                    break;
                const std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                struct stat st {};
                // Without following links, a link to a folder counts as a plain entry and is
                // unlinked; only real folders are queued for descent.
                if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISDIR(st.st_mode))
                    frame.second.push_back(name);
                else
                    ::unlinkat(fd, name.c_str(), 0);
            }
            if (dir)
                ::closedir(dir);
        }
        if (!frame.second.empty()) {
            std::string child = std::move(frame.second.back());
            frame.second.pop_back();
            ::fchmodat(fd, child.c_str(), 0700, 0);
            const int next =
                ::openat(fd, child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The name has already been taken off the list, so a folder that cannot be opened is
            // skipped and the walk goes on.
            if (next < 0)
                continue;
            ::close(fd);
            fd = next;
            frames.emplace_back(std::move(child), std::vector<std::string>{});
            fresh = true;
            continue;
        }
        // The root has no parent frame; it is removed by path after the loop.
        if (frames.size() == 1)
            break;
        // Opened while the child is still open, since ".." is resolved from it. For root/a/b the
        // removals run b, a, root, each folder being empty by its turn.
        const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        if (parent < 0)
            return;
        fd = parent;
        ::unlinkat(fd, frames.back().first.c_str(), AT_REMOVEDIR);
        frames.pop_back();
        // The parent was listed on the way down; what remains of it is in its frame.
        fresh = false;
    }
    ::close(fd);
    ::rmdir(root.c_str());
}
} // namespace

TempTree::TempTree() {
    std::string pattern = testFolderBase() + "/moravik-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        fail("mkdtemp");
    root_ = pattern;
    // Other users must reach the tree: permission tests run parts of themselves as nobody.
    ::chmod(root_.c_str(), 0755);
}

TempTree::~TempTree() {
    removeTree(root_);
}

std::string TempTree::path(std::string_view relative) const {
    return root_ + "/" + std::string(relative);
}

std::string TempTree::folder(std::string_view relative) const {
    const auto p = path(relative);
    // The added slash makes makeParents() treat the last component as a parent too, so the folder
    // itself is made.
    makeParents(p + "/");
    return p;
}

std::string TempTree::file(std::string_view relative, std::size_t bytes) const {
    const auto p = path(relative);
    makeParents(p);
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("open " + p);
    // One buffer of at most 65536 bytes is reused: 150000 bytes go out as 65536, 65536 and 18928
    // when no write is cut short. Zero bytes skip the loop and leave an empty file.
    std::string chunk(std::min<std::size_t>(bytes, 1 << 16), 'x');
    for (std::size_t left = bytes; left > 0;) {
        const auto n = ::write(fd, chunk.data(), std::min(left, chunk.size()));
        if (n <= 0) {
            ::close(fd);
            fail("write " + p);
        }
        // Counts what was really written, so a short write is continued with the rest.
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
    return p;
}

std::string TempTree::sparseFile(std::string_view relative, std::int64_t length) const {
    const auto p = path(relative);
    makeParents(p);
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Extends the file without writing data, so its length can be far above its allocated bytes.
    if (fd < 0 || ::ftruncate(fd, length) != 0)
        fail("sparse " + p);
    ::close(fd);
    return p;
}

std::string TempTree::symlink(std::string_view relative, const std::string &target) const {
    const auto p = path(relative);
    makeParents(p);
    // The target is stored as given, neither resolved nor checked, so dangling and relative links
    // can be made.
    if (::symlink(target.c_str(), p.c_str()) != 0)
        fail("symlink " + p);
    return p;
}

std::string TempTree::hardLink(std::string_view relative, const std::string &existing) const {
    const auto p = path(relative);
    makeParents(p);
    // Unlike the first argument, the existing path is used as it stands, not placed below the
    // root.
    if (::link(existing.c_str(), p.c_str()) != 0)
        fail("link " + p);
    return p;
}

std::string TempTree::fifo(std::string_view relative) const {
    const auto p = path(relative);
    makeParents(p);
    if (::mkfifo(p.c_str(), 0644) != 0)
        fail("mkfifo " + p);
    return p;
}

std::string TempTree::socket(std::string_view relative) const {
    const auto p = path(relative);
    makeParents(p);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (p.size() >= sizeof addr.sun_path)
        fail("socket path too long " + p);
    // The copy includes the terminating zero, for which the length check left room: on Linux
    // sun_path has 108 bytes, so 107 characters fit.
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    // bind() creates the socket's entry in the file system, and it stays there after the
    // descriptor is closed.
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        fail("bind " + p);
    ::close(s);
    return p;
}

void TempTree::setMode(std::string_view relative, unsigned mode) const {
    const auto p = path(relative);
    // chmod() is not subject to the umask, unlike the modes given at creation, so the mode is set
    // exactly.
    if (::chmod(p.c_str(), mode) != 0)
        fail("chmod " + p);
}

void TempTree::age(std::string_view relative, std::int64_t secondsAgo) const {
    const auto p = path(relative);
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    // Access and modification time get the same value; for a link, the link itself is dated, not
    // its target.
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        fail("utimensat " + p);
}

std::int64_t allocatedBytes(const std::string &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        fail("lstat " + path);
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
    // bytes.
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

std::string numbered(std::string_view prefix, long long n) {
    std::string name(prefix);
    name += std::to_string(n);
    return name;
}

} // namespace moravik::TestSupport

// Round trips with the real ncdu over a tree with other file systems inside (a tmpfs, and a
// kernel one, /proc, that neither side walks), in a mount namespace of the test's own.

#include "TempTree.h"
#include "spacemap/NcduImport.h"
#include "spacemap/TreeExport.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>

// Mounts a tmpfs and a proc inside one temporary tree, then compares the file paths read back from
// three exports of it: ncdu's, Moravik's, and the one ncdu writes after loading Moravik's. All
// three must give the same two paths and count one excluded folder. Both mounts have to be in
// place before either program walks the tree.
extern char **environ;

namespace moravik {
namespace {

using TestSupport::TempTree;

// Finds the program through PATH and waits for it to end. A child killed by a signal gives -1 too,
// so it can't pass for exit status 0.
int runProgram(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A set, because the comparison is about which files are present, not the order of the rows; sizes
// are not compared.
std::set<std::string> pathsOf(const NcduImport::Result &r) {
    std::set<std::string> paths;
    for (std::size_t i = 0; i < r.scan.files.size(); ++i)
        paths.insert(r.scan.files.pathAt(i));
    return paths;
}

TEST(NcduMounts, OtherFileSystemsInsideRoundTripWithNcdu) {
    if (runProgram({"sh", "-c", "command -v ncdu >/dev/null"}) != 0)
        GTEST_SKIP() << "ncdu is missing (scripts/install-deps.sh test installs it)";
    TempTree tree;
    TempTree out;
    tree.file("aqui.bin", 4096);
    const std::string other = tree.folder("otro");
    const std::string proc = tree.folder("proc");
    if (::mount("moravik-test", other.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // The tmpfs is already mounted by now, so this way out has to detach it before skipping.
    if (::mount("proc", proc.c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        ::umount2(other.c_str(), MNT_DETACH);
        GTEST_SKIP() << "no proc can be mounted here";
    }
    // Made after the mount so that it lies in the tmpfs; a file put there earlier would be hidden
    // beneath it.
    tree.file("otro/alli.bin", 8192);
    const std::set<std::string> expected = {tree.path("aqui.bin"), tree.path("otro/alli.bin")};

    const std::string theirs = out.path("ncdu.json");
    ASSERT_EQ(runProgram({"ncdu", "-0", "--exclude-kernfs", "-o", theirs, tree.root()}), 0);
    const NcduImport::Result fromNcdu = NcduImport::readPath(theirs);
    ASSERT_FALSE(fromNcdu.error) << *fromNcdu.error;
    EXPECT_EQ(pathsOf(fromNcdu), expected);
    EXPECT_EQ(fromNcdu.excluded, 1); // proc
    // The count alone would not tell why the folder was left out.
    EXPECT_NE(readAll(theirs).find("\"kernfs\""), std::string::npos);

    const std::string mine = out.path("moravik.json");
    std::FILE *file = std::fopen(mine.c_str(), "w");
    const TreeExport::Summary s = TreeExport::run(tree.root(), file, {});
    // Closing flushes what is still buffered, so the reads below get the whole export.
    std::fclose(file);
    EXPECT_EQ(s.excluded, 1);
    const std::string text = readAll(mine);
    // The tmpfs folder names its own device; proc is an excluded, empty folder.
    EXPECT_NE(text.find("[{\"name\":\"otro\",\"asize\""), std::string::npos) << text;
    // The search starts at "otro", so a device number on an earlier item doesn't count.
    EXPECT_NE(text.find("\"dev\":", text.find("\"otro\"")), std::string::npos) << text;
    EXPECT_NE(text.find("[{\"name\":\"proc\",\"excluded\":\"kernfs\"}]"), std::string::npos)
        << text;
    const NcduImport::Result fromMine = NcduImport::readPath(mine);
    ASSERT_FALSE(fromMine.error) << *fromMine.error;
    EXPECT_EQ(pathsOf(fromMine), expected);

    const std::string again = out.path("again.json");
    // With -f ncdu loads the export instead of scanning, so this checks that it accepts Moravik's
    // file and keeps the exclusion when writing it out.
    ASSERT_EQ(runProgram({"ncdu", "-0", "-f", mine, "-o", again}), 0);
    const NcduImport::Result back = NcduImport::readPath(again);
    ASSERT_FALSE(back.error) << *back.error;
    EXPECT_EQ(pathsOf(back), expected);
    EXPECT_EQ(back.excluded, 1);

    ::umount2(proc.c_str(), MNT_DETACH);
    ::umount2(other.c_str(), MNT_DETACH);
}

} // namespace
} // namespace moravik

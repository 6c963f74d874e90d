// Scans when the process runs short: no thread to be had (RLIMIT_NPROC, as another user, since
// root is exempt) gives the same result with fewer workers, and memory running out
// (RLIMIT_AS) gives a clean error value instead of an abort or a partial result.

#include "spacemap/FileFilter.h"
#include "spacemap/FileScanner.h"

#include "TempTree.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace moravik {
namespace {

constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 1000; // 40,000 files: enough for the parallel sort and filter

// One tree for every test of the binary: made once, it costs a second or two.
class ResourceLimitsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new TestSupport::TempTree;
        for (int d = 0; d < kFolders; ++d) {
            const std::string folder = tree->folder(TestSupport::numbered("f", d));
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(dir, 0);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::string name =
                    TestSupport::numbered("file", i) + (i % 3 == 0 ? ".mp4" : ".txt");
                const int f = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT, 0644);
                ASSERT_GE(f, 0);
                // A few sizes, many files of each: the sort's three-way split has work to do.
                // Blocks are reserved rather than written: every test of the binary makes this
                // tree in its own process, and 300 MB of writes each is slow on a busy disk.
                const off_t size = static_cast<off_t>((i % 4) * 5000);
                if (size > 0 && ::posix_fallocate(f, 0, size) != 0) {
                    const std::string bytes(static_cast<std::size_t>(size), 'x');
                    ASSERT_EQ(::write(f, bytes.data(), bytes.size()), ssize_t(bytes.size()));
                }
                ::close(f);
            }
            ::close(dir);
        }
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }

    // Everything a screen shows of a scan and of one search in it, in order.
    static std::string describe(const ScanResult &r) {
        std::string out = TestSupport::numbered("files ", r.files.size()) + " skipped " +
                          std::to_string(r.skipped) + (r.outOfMemory ? " out of memory" : "") +
                          "\n";
        std::int64_t previous = INT64_MAX;
        bool ordered = true;
        std::int64_t total = 0;
        for (std::size_t i = 0; i < r.files.size(); ++i) {
            ordered = ordered && r.files.sizeAt(i) <= previous;
            previous = r.files.sizeAt(i);
            total += previous;
        }
        out += TestSupport::numbered("total ", total) +
               (ordered ? " largest first\n" : " unordered\n");
        const FileFilter filter(8);
        const FilteredFiles found =
            filter.run(r.files, FilterQuery{FileCategory::videos, QStringLiteral("file1")});
        out += TestSupport::numbered("found ", found.size()) + "\n";
        // Files of equal size come in any order, whatever the threads: compare them sorted.
        std::vector<std::pair<std::int64_t, std::string>> rows;
        for (std::size_t k = 0; k < found.size(); ++k)
            rows.emplace_back(r.files.sizeAt(found[k]), r.files.pathAt(found[k]));
        std::sort(rows.begin(), rows.end());
        for (std::size_t k = 0; k < rows.size(); k += 97)
            out += rows[k].second + TestSupport::numbered(" ", rows[k].first) + "\n";
        return out;
    }

    static std::string scanned() { return describe(FileScanner::scan(tree->root(), {}, 8)); }

    // The unlimited answer, found in a child as well: this process's heap then never holds the
    // free room of an earlier scan that would serve a limited one.
    static std::string expected() {
        return TestSupport::runUnprivileged([] { return scanned(); });
    }

    static TestSupport::TempTree *tree;
};

TestSupport::TempTree *ResourceLimitsTest::tree = nullptr;

bool aThreadStarts() {
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

class ThreadLimit : public ResourceLimitsTest, public ::testing::WithParamInterface<rlim_t> {};

TEST_P(ThreadLimit, FewerThreadsGiveTheSameScanAndSearch) {
    if (!TestSupport::isRoot())
        GTEST_SKIP() << "needs root to run the scan as another user, whose thread count is "
                        "limited";
    const rlim_t limit = GetParam();
    const std::string out = TestSupport::runUnprivileged([limit] {
        const rlimit r{limit, limit};
        if (::setrlimit(RLIMIT_NPROC, &r) != 0)
            return std::string("setrlimit failed");
        std::string text = scanned();
        return text + (limit == 1 && aThreadStarts() ? "a thread started\n" : "");
    });
    EXPECT_EQ(out, expected());
}

// 1: no thread at all, the calling thread alone; 3: a couple, then none.
INSTANTIATE_TEST_SUITE_P(Processes, ThreadLimit, ::testing::Values(rlim_t{1}, rlim_t{3}));

std::size_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

class MemoryLimit : public ResourceLimitsTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MemoryLimit, RunningOutOfMemoryEndsTheScanWithAnErrorOrItCompletesExactly) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's own allocator dies under an address-space limit";
#endif
    const std::size_t room = GetParam();
    const std::string out = TestSupport::runUnprivileged([room] {
        // Large blocks always come from new mappings, so that what earlier tests freed in the
        // heap cannot serve them: the limit then decides.
        ::mallopt(M_MMAP_THRESHOLD, 64 * 1024);
        rlimit saved{};
        ::getrlimit(RLIMIT_AS, &saved);
        rlimit r = saved;
        r.rlim_cur = addressSpaceInUse() + room;
        if (::setrlimit(RLIMIT_AS, &r) != 0)
            return std::string("setrlimit failed");
        ScanResult result = FileScanner::scan(tree->root(), {}, 8);
        ::setrlimit(RLIMIT_AS, &saved); // room again to describe what came back
        return describe(result);
    });
    RecordProperty("outcome", out.substr(0, out.find('\n')));
    if (room < 1024 * 1024) { // not one block of names fits
        EXPECT_NE(out.find("out of memory"), std::string::npos) << out;
    }
    if (out.find("out of memory") != std::string::npos) {
        EXPECT_EQ(out.substr(0, out.find('\n')), "files 0 skipped 0 out of memory") << out;
    } else {
        EXPECT_EQ(out, expected());
    }
}

// From no room for a block of names to room for a few workers' stacks and tables.
INSTANTIATE_TEST_SUITE_P(Room, MemoryLimit,
                         ::testing::Values(std::size_t{256} << 10, std::size_t{3} << 20,
                                           std::size_t{12} << 20, std::size_t{24} << 20,
                                           std::size_t{48} << 20));

} // namespace
} // namespace moravik

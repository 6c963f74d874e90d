// The space-map store when the process runs short of room: the scan ends with a message and the
// store scans again once there is room. Its own binary, whose tests scan only in children: a
// process that scanned before keeps freed heap and cached thread stacks that would serve a
// limited scan, and the limit would decide nothing.

#include "spacemap/ui/ScanStore.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "TempTree.h"
#include "Unprivileged.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace moravik {
namespace {

using TestSupport::FakeDesktopServices;
using TestSupport::TempTree;
using TestSupport::waitUntil;

struct ShortOfRoom {
    std::size_t room; // address space beyond what the process already has
    std::string message;
};

class ScanStoreShortOfRoomTest : public ::testing::Test,
                                 public ::testing::WithParamInterface<ShortOfRoom> {
protected:
    FakeDesktopServices services;
    ScanStore store{services};
    TempTree tree;
};

TEST_P(ScanStoreShortOfRoomTest, TheScanEndsWithAMessageAndTheStoreStaysUsable) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's own allocator dies under an address-space limit";
#endif
    for (int k = 0; k < 300; ++k)
        tree.file(TestSupport::numbered("d", k % 7) + TestSupport::numbered("/f", k), 10);
    const std::size_t room = GetParam().room;
    // In a child, whose address space is then held to what it already has and a little more.
    const std::string out = TestSupport::runUnprivileged([&] {
        ::mallopt(M_MMAP_THRESHOLD, 64 * 1024); // big blocks need new room, not freed heap
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        rlimit saved{};
        ::getrlimit(RLIMIT_AS, &saved);
        rlimit limited = saved;
        limited.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + room;
        if (::setrlimit(RLIMIT_AS, &limited) != 0)
            return std::string("setrlimit failed");
        services.nextFolder = tree.root();
        store.chooseFolder();
        const bool ended = waitUntil([&] { return !store.isScanning(); });
        ::setrlimit(RLIMIT_AS, &saved);
        std::string text = std::string(ended ? "ended" : "still scanning") + "\n" +
                           store.errorMessage().toStdString() + "\n" +
                           std::to_string(store.fileCount()) + "\n";
        // With room again, the same store scans the folder whole.
        store.clearErrorMessage();
        store.start();
        waitUntil([&] { return !store.isScanning(); });
        return text + std::to_string(store.fileCount()) + " " +
               std::to_string(store.errorMessage().size());
    });
    EXPECT_EQ(out, "ended\n" + GetParam().message + "\n0\n300 0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanStoreShortOfRoomTest,
    ::testing::Values(
        // No thread for the scan at all.
        ShortOfRoom{256 << 10,
                    "No se pudo analizar la carpeta: el sistema no tiene recursos libres."},
        // A thread's stack, but no block for the names it finds.
        ShortOfRoom{(8 << 20) + (512 << 10),
                    "No hay memoria suficiente para terminar el an\u00e1lisis de esta carpeta."}),
    [](const auto &info) { return info.index == 0 ? "noThread" : "noNames"; });

} // namespace
} // namespace moravik

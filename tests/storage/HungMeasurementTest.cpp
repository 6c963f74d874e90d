// A measurement that meets a mount that stopped answering holds back nothing else: the home
// screen shown again and again while the mount hangs, then a space-map scan and a junk scan that
// both finish; the measurement itself ends after a bounded wait without what the mount holds,
// and, once the mount answers again, a new one counts it.

#include "junk/ui/JunkStore.h"
#include "platform/FolderWalker.h"
#include "platform/ui/WorkQueues.h"
#include "spacemap/ui/ScanStore.h"
#include "storage/ui/HomeStore.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "StuckMount.h"
#include "TempTree.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace moravik {
namespace {

using TestSupport::waitUntil;

std::int64_t musicSize(const HomeStore &store) {
    for (const auto &c : store.categoryList())
        if (c.kind == StorageKind::music)
            return c.size;
    return -1;
}

TEST(HungMeasurementTest, AMeasurementStuckOnADeadMountHoldsBackNoOtherScan) {
    const std::string music = std::string(std::getenv("HOME")) + "/Music";
    const std::string disk = music + "/Disco";
    ::mkdir(music.c_str(), 0755);
    ::mkdir(disk.c_str(), 0755);
    std::ofstream(music + "/own.ogg") << std::string(50'000, 'm');
    TestSupport::TempTree tree;
    const std::string song = tree.file("disk/album/song.flac", 300'000);
    const std::string scanned = tree.file("scanned/a.bin", 20'000);
    tree.file("scanned/b/c.bin", 30'000);
    const std::int64_t wholeMusic =
        TestSupport::allocatedBytes(music + "/own.ogg") + TestSupport::allocatedBytes(song);

    TestSupport::FakeDesktopServices services;
    std::unique_ptr<HomeStore> last;
    TestSupport::StuckMount mount(tree.path("disk"), disk);
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here: " << mount.why();
    mount.stick();

    // More showings than a fixed pool of one thread per core would have threads.
    const unsigned showings = FileSystem::defaultWalkWorkers() + 1;
    for (unsigned k = 0; k < showings; ++k) {
        last = std::make_unique<HomeStore>(HomeStore::systemScanner());
        last->refresh();
        ASSERT_TRUE(last->isScanning());
        QCoreApplication::processEvents();
    }

    ScanStore scan(services, ScanStore::systemScanner());
    services.nextFolder = tree.path("scanned");
    scan.chooseFolder();
    ASSERT_TRUE(waitUntil([&] { return !scan.isScanning(); }));
    EXPECT_EQ(scan.fileCount(), 2);
    EXPECT_EQ(scan.skippedCount(), 0);

    JunkStore junk(services, JunkStore::systemScanner());
    junk.scan();
    ASSERT_TRUE(waitUntil([&] { return !junk.isScanning(); }));

    ASSERT_TRUE(waitUntil([&] { return !last->isScanning(); })); // the mount still hangs
    EXPECT_EQ(musicSize(*last), TestSupport::allocatedBytes(music + "/own.ogg"));
    mount.release();
    last->refresh();
    ASSERT_TRUE(waitUntil([&] { return !last->isScanning(); }));
    EXPECT_EQ(musicSize(*last), wholeMusic); // a complete walk, not what a stopped one had
    last.reset();
    WorkQueues::waitForBackgroundTasks();
}

} // namespace
} // namespace moravik

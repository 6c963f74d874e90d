// A USB disk whose FUSE driver stops answering, mounted where the desktop shows removable
// disks (/media/<user>/, on a tmpfs over /media private to this process): listing the volumes
// and refreshing the home screen do not wait for it.

#include "platform/Volumes.h"
#include "storage/TrashFigures.h"
#include "storage/ui/HomeStore.h"

#include "StuckMount.h"
#include "TempTree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace moravik {
namespace {

// Far beyond any wait the program allows itself; only a call that waits for the mount reaches it.
constexpr auto kGenerousBound = std::chrono::seconds(30);

bool lists(const std::vector<std::optional<FileSystem::VolumeAttributes>> &volumes,
           const std::string &path) {
    for (const auto &v : volumes)
        if (v && v->path == path)
            return true;
    return false;
}

// Runs the events until the categories and the Trash are measured; false past the bound.
bool measuresUntilIdle(const HomeStore &home) {
    QDeadlineTimer deadline(std::chrono::duration_cast<std::chrono::milliseconds>(kGenerousBound));
    while (home.isScanning() || home.isMeasuringTrash()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

class StuckDisk : public ::testing::Test {
protected:
    void SetUp() override {
        struct stat st {};
        if (::stat("/media", &st) != 0 || !S_ISDIR(st.st_mode))
            GTEST_SKIP() << "no /media folder here";
        if (::mount("moravik-media", "/media", "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs over /media: " << std::strerror(errno);
        overMedia_ = true;
        at_ = "/media/" + FileSystem::currentViewer().userName + "/USB";
        ::mkdir(at_.substr(0, at_.rfind('/')).c_str(), 0750);
        ::mkdir(at_.c_str(), 0755);
        // What the mount table shows for ntfs-3g or exfat-fuse: a device node as the source.
        const std::string device = tree_.path("sdz1");
        if (::mknod(device.c_str(), S_IFBLK | 0600, ::makedev(7, 250)) != 0)
            GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
        tree_.file("backing/fotos/playa.jpg", 5000);
        tree_.file("backing/.Trash-" + std::to_string(::getuid()) + "/files/viejo.mp4", 90'000);
        disk_ = std::make_unique<TestSupport::StuckMount>(tree_.path("backing"), at_, device);
        if (!disk_->mounted())
            GTEST_SKIP() << "cannot mount a FUSE file system here: " << disk_->why();
    }
    void TearDown() override {
        disk_.reset();
        if (overMedia_)
            ::umount2("/media", MNT_DETACH);
    }

    // Runs `work` here while a watchdog waits for it; past kGenerousBound the watchdog lets
    // the disk answer, so a `work` that waits for it still ends. True when it ended on its own.
    bool endsWhileTheDiskIsStuck(const std::function<void()> &work) {
        return disk_->endsWhileStuck(kGenerousBound, work);
    }

    TestSupport::TempTree tree_;
    std::string at_;
    bool overMedia_ = false;
    std::unique_ptr<TestSupport::StuckMount> disk_; // after the tree: it ends first
};

TEST_F(StuckDisk, TheVolumeListLeavesItOutInsteadOfWaiting) {
    // Answering, it is listed with its capacity: it lies where removable disks are shown.
    ASSERT_TRUE(lists(FileSystem::mountedVolumes(), at_));

    disk_->stick();
    std::vector<std::optional<FileSystem::VolumeAttributes>> volumes;
    EXPECT_TRUE(endsWhileTheDiskIsStuck([&] { volumes = FileSystem::mountedVolumes(); }));
    ASSERT_FALSE(volumes.empty());
    ASSERT_TRUE(volumes.front().has_value());
    EXPECT_EQ(volumes.front()->path, "/");
    EXPECT_FALSE(lists(volumes, at_));
}

TEST_F(StuckDisk, TheHomeScreenShowsTheOtherVolumesAndRefreshesAgain) {
    disk_->stick();
    auto waitForTheMeasurement = [](HomeStore &home) {
        QSignalSpy spy(&home, &HomeStore::isScanningChanged);
        while (home.isScanning())
            ASSERT_TRUE(spy.wait(30000)) << "the measurement never ended";
    };
    // Start-up, then "Actualizar", then a return to "Inicio" with a new store.
    HomeStore first(HomeStore::systemScanner());
    EXPECT_TRUE(endsWhileTheDiskIsStuck([&] {
        first.refresh();
        waitForTheMeasurement(first);
    }));
    ASSERT_FALSE(first.volumeList().empty());
    EXPECT_EQ(first.volumeList().front().path, "/");
    for (const auto &v : first.volumeList())
        EXPECT_NE(v.path, at_);
    EXPECT_TRUE(endsWhileTheDiskIsStuck([&] {
        first.refresh();
        waitForTheMeasurement(first);
    }));

    HomeStore again(HomeStore::systemScanner());
    EXPECT_TRUE(endsWhileTheDiskIsStuck([&] {
        again.refresh();
        waitForTheMeasurement(again);
    }));
    ASSERT_FALSE(again.volumeList().empty());
    EXPECT_EQ(again.volumeList().front().path, "/");
}

TEST_F(StuckDisk, ATrashOnAVolumeThatStopsAnsweringDoesNotHoldTheScreen) {
    // Listed while it answered, stuck before its Trash is read.
    const VolumeInfo usb{at_, "USB", 64'000'000'000, 32'000'000'000};
    HomeStore::Scanner scanner = HomeStore::systemScanner();
    scanner.volumes = [usb] { return std::vector<VolumeInfo>{usb}; };
    {
        HomeStore answering(scanner);
        answering.refresh();
        ASSERT_TRUE(measuresUntilIdle(answering)) << "the measurement never ended";
        ASSERT_TRUE(answering.trashSize().has_value());
        EXPECT_GT(answering.trashSize()->size, 0);
        EXPECT_TRUE(answering.trashSize()->silent.empty());
    }

    disk_->stick();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round); // the second asks no new thread to wait on the same mount
        HomeStore home(scanner);
        EXPECT_TRUE(endsWhileTheDiskIsStuck([&] {
            home.refresh();
            ASSERT_TRUE(measuresUntilIdle(home)) << "the measurement never ended";
        }));
        ASSERT_TRUE(home.trashSize().has_value());
        ASSERT_EQ(home.trashSize()->silent.size(), 1u);
        EXPECT_EQ(home.trashSize()->silent.front().path, at_);
        EXPECT_EQ(home.trash()["leftOut"].toString(),
                  QStringLiteral("La papelera de «USB» no responde y no está contada."));
    }
}

} // namespace
} // namespace moravik

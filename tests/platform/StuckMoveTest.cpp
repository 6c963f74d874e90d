// A move to the Trash on a mount that stopped answering: the confirmation is answered, the move
// waits in the background while the window keeps processing events and says what it waits for,
// and it ends once the mount answers again. The space map's move and the junk cleaning alike.

#include "junk/ui/JunkStore.h"
#include "platform/ui/LinuxDesktopServices.h"
#include "platform/ui/WorkQueues.h"
#include "spacemap/ui/ScanStore.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "StuckMount.h"
#include "TempTree.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

namespace moravik {
namespace {

using TestSupport::waitUntil;

// Scripted answers, the real Trash.
class RealTrash : public TestSupport::FakeDesktopServices {
public:
    TrashOutcome moveToTrash(const std::string &path) override {
        ++moves;
        return real.moveToTrash(path);
    }
    LinuxDesktopServices real;
    std::atomic<int> moves{0};
};

// An event posted now is processed while the move still waits.
bool anEventIsProcessedMeanwhile(const std::function<bool()> &stillWaiting) {
    bool processed = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { processed = true; }, Qt::QueuedConnection);
    return waitUntil([&] { return processed; }) && stillWaiting();
}

class StuckMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.file("backing/informe.pdf", 8192);
        tree.folder("disk");
    }

    TestSupport::TempTree tree;
    RealTrash services;
};

TEST_F(StuckMoveTest, TheSpaceMapsMoveWaitsInTheBackgroundAndSaysSo) {
    ScanStore store(services, ScanStore::systemScanner());
    TestSupport::StuckMount mount(tree.path("backing"), tree.path("disk"));
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here: " << mount.why();
    services.nextFolder = tree.path("disk");
    store.chooseFolder();
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    ASSERT_EQ(store.fileCount(), 1);
    store.select(0);

    mount.stick();
    services.answers = {true};
    store.moveSelectedToTrash(); // returns although the move cannot end
    ASSERT_EQ(services.alerts.size(), 1u);
    EXPECT_TRUE(store.isMoving());
    EXPECT_TRUE(anEventIsProcessedMeanwhile([&] { return store.isMoving(); }));
    ASSERT_TRUE(waitUntil([&] { return store.moveStatus().contains(u"no responde"); }));
    EXPECT_TRUE(store.moveStatus().contains(u"informe.pdf")) << store.moveStatus().toStdString();
    EXPECT_TRUE(store.isMoving());
    store.moveSelectedToTrash(); // one move at a time: no second alert
    EXPECT_EQ(services.alerts.size(), 1u);

    mount.release();
    ASSERT_TRUE(waitUntil([&] { return !store.isMoving(); }));
    EXPECT_EQ(services.moves, 1);
    EXPECT_EQ(store.moveStatus(), QString());
    // Moved, or refused with a reason: never both, never neither.
    EXPECT_NE(store.fileCount() == 0, !store.errorMessage().isEmpty())
        << store.errorMessage().toStdString();
}

TEST_F(StuckMoveTest, TheJunkCleaningWaitsInTheBackgroundAndSaysSo) {
    const std::string path = tree.path("disk/informe.pdf");
    JunkStore store(services, [path](std::stop_token) {
        JunkItem item;
        item.path = path;
        item.size = 8192;
        return std::vector<JunkItem>{item};
    });
    TestSupport::StuckMount mount(tree.path("backing"), tree.path("disk"));
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here: " << mount.why();
    store.scan();
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    ASSERT_TRUE(store.hasSelection());

    mount.stick();
    services.answers = {true};
    store.cleanSelected();
    EXPECT_TRUE(store.isCleaning());
    EXPECT_TRUE(anEventIsProcessedMeanwhile([&] { return store.isCleaning(); }));
    ASSERT_TRUE(waitUntil([&] { return store.cleaningStatus().contains(u"no responde"); }));
    EXPECT_FALSE(store.hasMessage()); // no result before the move has one

    mount.release();
    ASSERT_TRUE(waitUntil([&] { return !store.isCleaning(); }));
    EXPECT_EQ(services.moves, 1);
    EXPECT_TRUE(store.hasMessage());
    EXPECT_EQ(store.foundCount() == 0, store.message() == QStringLiteral("Limpieza completada."))
        << store.message().toStdString();
}

} // namespace
} // namespace moravik

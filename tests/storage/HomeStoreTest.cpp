/*
 * Drives HomeStore with scripted scanners and checks what it publishes, in which order and on
 * which thread. A refresh reads the volumes on a worker and publishes them, then the categories;
 * the Trash is measured on its own once the volumes are known. Results come back through the main
 * thread's event loop, so a test has to run that loop to see them. Gates hold the workers: a test
 * opens them before refresh() when the states in between do not matter, and later when they do.
 * Where a store is destroyed during a measurement, the test opens the gate and drains the
 * background queue before reading the shared counters.
 */
#include "platform/ui/WorkQueues.h"
#include "storage/ui/HomeStore.h"

#include "Gate.h"
#include "ScriptedOverviewScanner.h"

#include "common/Formatters.h"
#include "IsolatedAccount.h"
#include "storage/StorageOverviewScanner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace moravik {
namespace {

// Runs the event loop because the store learns of results through it; merely sleeping on this
// thread would leave isScanning() true. There is no deadline, so the gate that the worker waits at
// must already be open.
void waitUntilIdle(const HomeStore &store) {
    while (store.isScanning())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

// Like waitUntilIdle, but for a state reached midway, such as volumes known while the categories
// are still held. The condition runs on the main thread, so it may read the store directly.
void waitFor(const std::function<bool()> &condition) {
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

std::vector<std::int64_t> sizes(const HomeStore &store) {
    std::vector<std::int64_t> out;
    for (const auto &c : store.categoryList())
        out.push_back(c.size);
    return out;
}

TEST(HomeStore, ANewStoreHasNoVolumesSevenEmptyCategoriesAndIsIdle) {
    TestSupport::ScriptedOverviewScanner fake;
    HomeStore store(fake.scanner());
    EXPECT_TRUE(store.volumeList().empty());
    EXPECT_TRUE(store.volumes().isEmpty());
    EXPECT_FALSE(store.isScanning());
    ASSERT_EQ(store.categoryList().size(), 7u);
    const auto categories = store.categories();
    ASSERT_EQ(categories.size(), 7);
    for (int i = 0; i < 7; ++i) {
        const auto c = categories[i].toMap();
        EXPECT_EQ(store.categoryList()[i], (StorageCategory{allCases<StorageKind>[i], 0}));
        EXPECT_EQ(c["label"].toString().toStdString(), rawValue(allCases<StorageKind>[i]));
        EXPECT_EQ(c["sizeText"].toString(), Formatters::size(0));
        EXPECT_EQ(c["colorIndex"].toInt(), i);
    }
    // With nothing measured, even a real bar width must give widths of 0, not the 2-point minimum
    // of a category that has bytes.
    store.setBarWidth(600);
    for (const auto &s : store.segments())
        EXPECT_EQ(s.toMap()["width"].toDouble(), 0);
    EXPECT_EQ(*fake.volumeCalls, 0); // nothing starts before refresh()
}

TEST(HomeStore, RefreshPublishesVolumesFromAWorkerAndCategoriesBeforeScanningEnds) {
    TestSupport::ScriptedOverviewScanner fake;
    HomeStore store(fake.scanner());
    // Each entry joins a signal with the scanning state seen inside its handler, so one comparison
    // at the end checks both the order and the state.
    std::vector<std::string> events;
    QObject::connect(&store, &HomeStore::volumesChanged, [&] {
        events.push_back(store.isScanning() ? "volumes while scanning" : "volumes idle");
    });
    QObject::connect(&store, &HomeStore::categoriesChanged, [&] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        events.push_back(store.isScanning() ? "categories while scanning" : "categories idle");
    });
    QObject::connect(&store, &HomeStore::isScanningChanged,
                     [&] { events.push_back(store.isScanning() ? "scanning" : "idle"); });

    store.refresh();
    // The flag is set before refresh() returns; no event has been processed yet.
    EXPECT_TRUE(store.isScanning());
    waitFor([&] { return !store.volumeList().empty(); });
    EXPECT_EQ(store.volumeList(), fake.volumes);
    EXPECT_TRUE(store.isScanning());
    // The gate still holds the measurement, so the volumes are out while the sizes remain zero.
    EXPECT_EQ(sizes(store), (std::vector<std::int64_t>(7, 0)));

    store.refresh(); // dropped: one runs
    store.refreshIfEmpty();
    fake.gate->open();
    waitUntilIdle(store);

    // Exactly four entries: the two calls dropped above added no signal, and the sizes were
    // published before the store went idle.
    EXPECT_EQ(events, (std::vector<std::string>{"scanning", "volumes while scanning",
                                                "categories while scanning", "idle"}));
    EXPECT_EQ(sizes(store), fake.sizes);
    EXPECT_EQ(*fake.volumeCalls, 1);
    EXPECT_EQ(*fake.measureCalls, 1);
    ASSERT_TRUE(fake.lastMain->has_value());
    // The first listed volume is the one handed on as the main one. The first star follows the
    // shared pointer, the second opens the optional.
    EXPECT_EQ(**fake.lastMain, fake.volumes.front());

    store.refresh(); // idle again: a new measurement starts, the last sizes stay meanwhile
    EXPECT_TRUE(store.isScanning());
    EXPECT_EQ(sizes(store), fake.sizes);
    waitUntilIdle(store);
    EXPECT_EQ(*fake.volumeCalls, 2);
    EXPECT_EQ(*fake.measureCalls, 2);
}

TEST(HomeStore, RefreshReturnsWhileTheVolumesAreStillBeingRead) {
    // A disk slow to tell its capacity holds the worker, never the window.
    TestSupport::ScriptedOverviewScanner fake;
    // Opens the categories' gate, so the one thing that can hold the worker is volumesGate.
    fake.gate->open();
    auto volumesGate = std::make_shared<TestSupport::Gate>();
    // Starts as true, so the check at the end passes only if the callback ran and found itself off
    // the main thread.
    auto readOnMain = std::make_shared<std::atomic<bool>>(true);
    HomeStore::Scanner scanner = fake.scanner();
    // The shared pointers are captured by value, so the callback keeps the gate and the flag alive
    // on the worker.
    scanner.volumes = [volumes = fake.volumes, volumesGate, readOnMain] {
        *readOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        volumesGate->pass();
        return volumes;
    };
    HomeStore store(scanner);
    // If the volumes were read on this thread, this call would wait for a gate that is opened
    // further down, and the test would hang.
    store.refresh();
    EXPECT_TRUE(store.isScanning());
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.volumeList().empty());
    EXPECT_TRUE(store.isScanning());
    volumesGate->open();
    waitUntilIdle(store);
    EXPECT_FALSE(*readOnMain);
    EXPECT_EQ(store.volumeList(), fake.volumes);
    EXPECT_EQ(sizes(store), fake.sizes);
}

TEST(HomeStore, ShowingTheScreenMeasuresOnlyWhileNoVolumesAreKnown) {
    TestSupport::ScriptedOverviewScanner fake;
    fake.gate->open();
    HomeStore store(fake.scanner());
    store.refreshIfEmpty();
    waitUntilIdle(store);
    store.refreshIfEmpty();
    // refresh() raises the flag at once, so a false here means that nothing was started.
    EXPECT_FALSE(store.isScanning());
    EXPECT_EQ(*fake.measureCalls, 1);
}

TEST(HomeStore, VolumesAndCategoriesCarryReadyTexts) {
    TestSupport::ScriptedOverviewScanner fake;
    fake.gate->open();
    HomeStore store(fake.scanner());
    store.refresh();
    waitUntilIdle(store);
    const auto volumes = store.volumes();
    ASSERT_EQ(volumes.size(), 2);
    const auto root = volumes[0].toMap();
    EXPECT_EQ(root["name"].toString(), QString("Disco del sistema"));
    EXPECT_EQ(root["icon"].toString(), QString("internaldrive.fill"));
    // 500 − 80 = 420 GB used; 420 / 500 gives the 84% and the fill of 0.84 below.
    EXPECT_EQ(root["usedText"].toString(), Formatters::size(420'000'000'000) + " usados de " +
                                               Formatters::size(500'000'000'000));
    EXPECT_EQ(root["availableText"].toString(),
              Formatters::size(80'000'000'000) + QString::fromUtf8(" disponibles · 84% ocupado"));
    EXPECT_DOUBLE_EQ(root["fill"].toDouble(), 0.84);
    const auto usb = volumes[1].toMap();
    EXPECT_EQ(usb["name"].toString(), QString("USB"));
    EXPECT_EQ(usb["icon"].toString(), QString("externaldrive.fill"));
    EXPECT_EQ(usb["percent"].toInt(), 0);

    EXPECT_EQ(store.categories()[6].toMap()["sizeText"].toString(), Formatters::size(7));
    EXPECT_EQ(store.categories()[6].toMap()["colorName"].toString(), QString("gray"));
    EXPECT_EQ(store.palette(),
              (QStringList{"pink", "purple", "blue", "orange", "mint", "red", "gray"}));
    // Three columns of 210 points and two gaps of 12 make exactly 654.
    EXPECT_EQ(store.legendColumns(654), 3);
    EXPECT_EQ(store.texts()["heading"].toString(), QString("Uso del disco principal"));
}

TEST(HomeStore, SegmentsFollowTheBarWidthAndTheCategories) {
    TestSupport::ScriptedOverviewScanner fake;
    fake.sizes = {100, 0, 100, 0, 0, 0, 200};
    fake.gate->open();
    HomeStore store(fake.scanner());
    int segmentChanges = 0;
    QObject::connect(&store, &HomeStore::segmentsChanged, [&] { ++segmentChanges; });
    store.setBarWidth(400);
    store.setBarWidth(400);
    // Setting the same width a second time emits nothing.
    EXPECT_EQ(segmentChanges, 1);
    store.refresh();
    waitUntilIdle(store);
    // The whole refresh adds one change, for the categories; the arrival of the volumes does not
    // touch the segments.
    EXPECT_EQ(segmentChanges, 2);
    std::vector<double> widths, offsets;
    for (const auto &s : store.segments()) {
        widths.push_back(s.toMap()["width"].toDouble());
        offsets.push_back(s.toMap()["x"].toDouble());
    }
    // The sizes add up to 400 on a bar of 400 points, so widths equal sizes. The third segment
    // starts at 100 + 2 = 102, and the empty ones after it rest at its end, 202.
    EXPECT_EQ(widths, (std::vector<double>{100, 0, 100, 0, 0, 0, 200}));
    EXPECT_EQ(offsets, (std::vector<double>{0, 100, 102, 202, 202, 202, 204}));
}

TEST(HomeStore, WithNoVolumesSystemEndsAtZero) {
    HomeStore store(
        HomeStore::Scanner{[] { return std::vector<VolumeInfo>{}; },
                           [](const std::optional<VolumeInfo> &main, std::stop_token stop) {
                               // The real category measurement runs here with no main volume.
                               // Without one, the last category must end at 0.
                               return StorageOverviewScanner::categories(main, stop);
                           }});
    store.refresh();
    EXPECT_TRUE(store.volumeList().empty());
    waitUntilIdle(store);
    ASSERT_EQ(store.categoryList().size(), 7u);
    EXPECT_EQ(store.categoryList()[6].size, 0);
}

TEST(HomeStore, ADroppedStoresMeasurementFinishesUnseen) {
    TestSupport::ScriptedOverviewScanner fake;
    auto *store = new HomeStore(fake.scanner());
    store->refresh();
    delete store; // the screen went away while its measurement runs
    fake.gate->open();
    // The gate has to be open before this call, or the held worker would never finish.
    WorkQueues::waitForBackgroundTasks();
    QCoreApplication::processEvents(); // the result is posted and must reach nobody
    QCoreApplication::processEvents();
    EXPECT_EQ(*fake.measureCalls, 1);
    EXPECT_TRUE(*fake.stopSeen); // told to stop entering folders once the store went
}

// Runs against the machine's real disks, so it checks what holds on any of them: the root volume
// comes first and the kinds keep their order. Sizes are left unchecked.
TEST(HomeStore, TheRealScannerFillsTheStore) {
    HomeStore store(HomeStore::systemScanner());
    store.refresh();
    waitUntilIdle(store);
    ASSERT_FALSE(store.volumeList().empty());
    EXPECT_EQ(store.volumeList().front().path, "/");
    ASSERT_EQ(store.categoryList().size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(store.categoryList()[i].kind, allCases<StorageKind>[i]);
}

TEST(HomeStore, TheTrashIsMeasuredOnAWorkerOnTheListedVolumesOnceAtATime) {
    TestSupport::ScriptedOverviewScanner fake;
    fake.gate->open();
    // The gate the next measurement waits at, swapped only while none runs.
    auto gate =
        std::make_shared<std::shared_ptr<TestSupport::Gate>>(std::make_shared<TestSupport::Gate>());
    auto calls = std::make_shared<std::atomic<int>>(0);
    // Starts as true, so a callback that never ran would fail the check.
    auto onMain = std::make_shared<std::atomic<bool>>(true);
    auto asked = std::make_shared<std::vector<VolumeInfo>>();
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    HomeStore::Scanner scanner = fake.scanner();
    // The copies of this callback share the pointed-to counters. The gate is a pointer to a
    // pointer, so putting a new gate in the outer one reaches the copy that the store holds.
    scanner.trash = [=](const std::vector<VolumeInfo> &volumes, std::stop_token stop) {
        ++*calls;
        *onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        *asked = volumes;
        (*gate)->pass();
        *stopped = stop.stop_requested();
        // 4096 bytes with nothing left out, which is why leftOut is empty below.
        return std::optional(TrashMeasurement::TrashSize{4096, 0, 0, {}});
    };
    {
        HomeStore store(scanner);
        EXPECT_FALSE(store.trash()["isMeasuring"].toBool());
        EXPECT_TRUE(store.trash()["isShown"].toBool());
        store.refresh();
        waitFor([&] { return store.isMeasuringTrash(); }); // once the volumes are known
        // A dash, not a size of zero, stands for a Trash that has not been measured.
        EXPECT_EQ(store.trash()["sizeText"].toString(), QStringLiteral("—"));
        waitUntilIdle(store); // the categories do not wait for the Trash
        store.refresh();      // a second refresh while the Trash is measured starts no second one
        waitUntilIdle(store);
        (*gate)->open();
        while (store.isMeasuringTrash())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            50);
        // Two refreshes ran to the end of their categories, but the first Trash measurement was
        // still at its gate during the second, so it was not started again.
        EXPECT_EQ(*calls, 1);
        EXPECT_FALSE(*onMain);
        EXPECT_EQ(*asked, fake.volumes);
        EXPECT_EQ(store.trash()["sizeText"].toString(), Formatters::size(4096));
        EXPECT_EQ(store.trash()["leftOut"].toString(), QString());

        *gate = std::make_shared<TestSupport::Gate>();
        store.refresh();
        // The measurement must have begun before the store goes out of scope; otherwise there
        // would be nothing to tell to stop.
        waitFor([&] { return store.isMeasuringTrash(); });
    } // dropped while its Trash is measured: told to stop, its result reaches nobody
    (*gate)->open();
    // The callback writes its stop flag after passing the gate, so the flag may be read once the
    // queue is empty.
    WorkQueues::waitForBackgroundTasks();
    QCoreApplication::processEvents();
    EXPECT_EQ(*calls, 2);
    EXPECT_TRUE(*stopped);
}

TEST(HomeStore, ATrashMeasurementThatCouldNotEndSaysSoAndClaimsNoSize) {
    TestSupport::ScriptedOverviewScanner fake;
    fake.gate->open();
    HomeStore::Scanner scanner = fake.scanner();
    // An empty optional means that the measurement failed, which differs from a Trash of 0 bytes.
    scanner.trash = [](const std::vector<VolumeInfo> &, std::stop_token) {
        return std::optional<TrashMeasurement::TrashSize>(); // as when memory ran out
    };
    HomeStore store(scanner);
    store.refresh();
    waitUntilIdle(store); // the volumes, and so the Trash's start, come before the categories
    while (store.isMeasuringTrash())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(store.trashSize().has_value());
    EXPECT_EQ(store.trash()["sizeText"].toString(), QStringLiteral("—"));
    EXPECT_EQ(store.trash()["leftOut"].toString(),
              QStringLiteral("No se ha podido medir la papelera."));
}

} // namespace
} // namespace moravik

// The junk store over real scans of an account of the test's own, with a scripted desktop:
// publication order, selection, the confirmation and result texts, cleaning failures, odd names,
// a large cleaning, a store dropped mid-scan, and the rows model.

#include "platform/ui/WorkQueues.h"
#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "Gate.h"
#include "IsolatedAccount.h"
#include "JunkAccount.h"

#include "common/Formatters.h"
#include "junk/ui/JunkItemsModel.h"
#include "junk/ui/JunkStore.h"
#include "common/DisplayText.h"
#include "platform/PathBytes.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <unordered_set>
#include <sys/stat.h>

namespace moravik {
namespace {

// Plants five entries in a private account and drives a junk store over them, from scan to
// confirmation to cleaning. Each test builds its own store on the fixture's desktop, starts a scan
// and waits in the event loop, because the result arrives there from a background thread. The
// tests that clean put the user's answer and the moves that must fail into the desktop beforehand,
// then wait until the store stops cleaning. What happened is read from the store, from the alerts
// and paths the desktop recorded, and from the disk.
constexpr std::int64_t kDay = 24 * 3600;

// A desktop whose Trash is a folder of the test: a move renames the exact bytes there, so a
// vanished entry fails as it would with the real Trash.
class RenamingDesktop : public TestSupport::FakeDesktopServices {
public:
    explicit RenamingDesktop(std::string trash) : trash_(std::move(trash)) {}
    // The scripted desktop goes first, so a path made to fail is recorded as an attempt yet stays
    // where it is. Only a scripted success reaches the rename, which can still fail by itself.
    TrashOutcome moveToTrash(const std::string &path) override {
        const TrashOutcome scripted = FakeDesktopServices::moveToTrash(path);
        if (!scripted.moved)
            return scripted;
        // Only the last component is kept: a cache at .cache/com.example.Editor lands at
        // trash/com.example.Editor. Items moved in one test need different last components, since
        // a rename replaces a file that already has the target name.
        const std::string target = PathBytes::appending(trash_, PathBytes::lastComponent(path));
        // A rename moves a whole folder in one step, but only within one file system, so the trash
        // folder has to lie in the same tree as the items.
        if (std::rename(path.c_str(), target.c_str()) != 0)
            return TrashOutcome{false, QString::fromLocal8Bit(std::strerror(errno))};
        return TrashOutcome{true, {}};
    }

private:
    std::string trash_;
};

// Looks at the entry itself and not at what a link points to, so a dangling link counts as
// existing. A failure of any kind, not just a missing entry, reads as absent.
bool exists(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class JunkStoreTest : public ::testing::Test {
protected:
    // The sizes all differ, so the largest-first list has a known order: Foob, the Editor cache,
    // the log, old-build and Zorblax. The counts in the tests rest on these five: three are safe
    // and preselected, and the two leftovers are listed but not chosen.
    void SetUp() override {
        trash = account.tree.folder("trash");
        // This call is made for the file it creates. The path kept is the folder's, set on the
        // next line, because the scan offers the folder as one item.
        cacheA = account.tree.file("home/.cache/com.example.Editor/blob", 20000);
        cacheA = account.cache("com.example.Editor");
        log = account.tree.file("home/.local/share/xorg/Xorg.0.log", 12000);
        temporary = account.tree.file("tmp/old-build", 8000);
        // Ages the entry by 259200 seconds. This has to follow the writing, which would give the
        // file a fresh modification time.
        account.tree.age("tmp/old-build", 3 * kDay);
        leftover1 = account.tree.file("home/.local/share/Foob", 30000);
        leftover2 = account.tree.file("home/.config/Zorblax", 4000);
    }

    // The store raises its scanning flag before scan() returns, so the wait cannot take a scan
    // that has not begun for one that has ended.
    void scanAndWait(JunkStore &store) {
        store.scan();
        waitForScan(store);
    }
    // The spy's wait runs the event loop, which is what lets the result be published. The flag is
    // tested again after each signal, and a wait of 30 seconds without one fails. That fatal
    // failure leaves this helper only, so the calling test still goes on.
    static void waitForScan(JunkStore &store) {
        QSignalSpy spy(&store, &JunkStore::isScanningChanged);
        while (store.isScanning())
            ASSERT_TRUE(spy.wait(30000)) << "the scan never published";
    }
    // Returns the first item with this name, as a reference into the store's own list: use it
    // before a scan or a cleaning changes that list. An unknown name marks the test as failed and
    // yields an empty item, so the caller can carry on.
    static const JunkItem &item(const JunkStore &store, std::string_view name) {
        for (const JunkItem &i : store.items())
            if (i.name() == name)
                return i;
        ADD_FAILURE() << "no item " << name;
        // Static, because the reference returned has to outlive the call.
        static const JunkItem none;
        return none;
    }
    // A set makes the comparison independent of the list's order. Two selected items with the same
    // name would count as one.
    static std::set<std::string> selectedNames(const JunkStore &store) {
        std::set<std::string> out;
        for (const JunkItem &i : store.items())
            if (store.isSelected(i))
                out.emplace(i.name());
        return out;
    }

    TestSupport::JunkAccount account;
    std::string trash, cacheA, log, temporary, leftover1, leftover2;
    // Its initializer reads the account, so it must stay declared after it. Only the path is
    // worked out here; SetUp makes the folder.
    RenamingDesktop desktop{account.tree.path("trash")};
};

TEST_F(JunkStoreTest, AScanPublishesItemsThenTheLowRiskSelectionThenTheFlag) {
    JunkStore store(desktop, JunkStore::systemScanner());
    EXPECT_FALSE(store.isScanning());
    EXPECT_TRUE(store.items().empty());
    // Hides the fixture's path of the same name within this test.
    std::vector<std::string> log;
    // Notes the state as a listener finds it during the signal: the slots run directly inside the
    // emission, so the counts are not those of a later moment.
    const auto note = [&](const char *what) {
        log.push_back(std::string(what) + " " + std::to_string(store.items().size()) + " " +
                      std::to_string(store.selected().size()) + " " +
                      (store.isScanning() ? "scanning" : "idle"));
    };
    QObject::connect(&store, &JunkStore::itemsChanged, [&] { note("items"); });
    QObject::connect(&store, &JunkStore::selectionChanged, [&] { note("selection"); });
    QObject::connect(&store, &JunkStore::isScanningChanged, [&] { note("flag"); });
    scanAndWait(store);
    // The first three entries come from scan() itself, which clears the list and the selection
    // before it raises the flag. The other three come from publication: the list arrives with
    // nothing selected, then the three safe items are chosen, and the flag drops last, so whoever
    // waits for the flag finds everything in place.
    EXPECT_EQ(log, (std::vector<std::string>{"items 0 0 idle", "selection 0 0 idle",
                                             "flag 0 0 scanning", "items 5 0 scanning",
                                             "selection 5 3 scanning", "flag 5 3 idle"}));
    EXPECT_EQ(selectedNames(store),
              (std::set<std::string>{"com.example.Editor", "Xorg.0.log", "old-build"}));
    const std::int64_t safeBytes = item(store, "com.example.Editor").size +
                                   item(store, "Xorg.0.log").size + item(store, "old-build").size;
    EXPECT_EQ(store.selectedSize(), safeBytes);
    EXPECT_EQ(store.selectedSizeText(), Formatters::size(safeBytes));
    EXPECT_EQ(store.foundCount(), 5);
    EXPECT_EQ(store.foundCountText(), QStringLiteral("5"));
    EXPECT_EQ(store.safeCount(), 3);
    EXPECT_EQ(store.safeCountText(), QStringLiteral("3"));
    EXPECT_TRUE(store.hasSelection());
    EXPECT_EQ(store.items().front().name(), "Foob"); // largest first
}

TEST_F(JunkStoreTest, ANewScanEmptiesTheListAtOnceAndKeepsAPendingMessage) {
    JunkStore store(desktop, JunkStore::systemScanner());
    scanAndWait(store);
    desktop.answers = {true};
    // Unticks two of the three preselected items, so that the cleaning moves the Editor cache
    // alone and the next scan finds 5 - 1 = 4.
    store.toggle(item(store, "Xorg.0.log"));
    store.toggle(item(store, "old-build"));
    store.cleanSelected();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    ASSERT_EQ(store.message(), QStringLiteral("Limpieza completada."));

    store.scan();
    // The event loop has not run since scan() was called, so these checks see what the call did at
    // once and not a published result.
    EXPECT_TRUE(store.isScanning());
    EXPECT_TRUE(store.items().empty());
    EXPECT_TRUE(store.selected().empty());
    EXPECT_EQ(store.itemsModel()->rowCount(), 0);
    EXPECT_EQ(store.message(), QStringLiteral("Limpieza completada."));
    waitForScan(store);
    EXPECT_EQ(store.foundCount(), 4);
    EXPECT_TRUE(store.hasMessage());
}

TEST_F(JunkStoreTest, OnlyTheLatestOfTwoScansPublishes) {
    JunkStore store(desktop, JunkStore::systemScanner());
    QSignalSpy flags(&store, &JunkStore::isScanningChanged);
    store.scan();
    store.scan();
    waitForScan(store);
    // Lets the replaced scan end too and delivers whatever it posted, so that a second publication
    // would show in the counts below.
    WorkQueues::waitForBackgroundTasks();
    QCoreApplication::processEvents();
    EXPECT_EQ(flags.count(), 2); // on once, off once
    EXPECT_EQ(store.foundCount(), 5);
}

// The first scan is held at the gate until the second has published; what the first then finds
// is never shown over the second's (nothing).
TEST_F(JunkStoreTest, AReplacedScanThatEndsLastIsNeverShown) {
    TestSupport::Gate firstMayEnd;
    // Atomic, because the scanner runs on background threads while the test reads from its own.
    std::atomic<int> scans{0};
    std::atomic<bool> firstWasStopped{false};
    JunkStore store(desktop, [&](std::stop_token stop) {
        // The first call gets number 0 and goes on to the gate; the next gets 1 and returns an
        // empty list at once. Both have to be able to run at the same time, or the wait below
        // would run out.
        if (scans++ > 0)
            return std::vector<JunkItem>{};
        firstMayEnd.pass();
        // Read after the gate opens, by which time the second scan() has asked this one to stop.
        firstWasStopped = stop.stop_requested();
        JunkItem found;
        found.path = "/home/someone/.cache/stale";
        found.size = 4096;
        return std::vector<JunkItem>{found};
    });
    store.scan();
    store.scan();
    waitForScan(store);
    EXPECT_EQ(store.foundCount(), 0);

    firstMayEnd.open();
    // The scanner uses this test's locals by reference, so it must have ended before they are
    // destroyed. Processing the events then delivers its late result, which has to leave the store
    // as it was.
    WorkQueues::waitForBackgroundTasks();
    QCoreApplication::processEvents();
    EXPECT_TRUE(firstWasStopped);
    EXPECT_EQ(store.foundCount(), 0);
    EXPECT_FALSE(store.hasSelection());
    EXPECT_FALSE(store.isScanning());
}

TEST_F(JunkStoreTest, AStoreDroppedWhileItsScanRunsIsNeverWritten) {
    // On the heap, so that the store can end before the background work is waited for.
    auto *store = new JunkStore(desktop, JunkStore::systemScanner());
    store->scan();
    delete store;
    WorkQueues::waitForBackgroundTasks();
    QCoreApplication::processEvents(); // the posted result finds no store and is dropped
    EXPECT_TRUE(desktop.alerts.empty());
    EXPECT_TRUE(desktop.trashed.empty());
}

TEST_F(JunkStoreTest, WhatTheScanLeftOutIsSaidUntilTheNextScan) {
    // Shared with the scanner by value, so the flag lives as long as any copy of it, and atomic
    // because the test changes it between scans that read it on another thread.
    auto silent = std::make_shared<std::atomic<bool>>(true);
    JunkStore store(desktop, [silent, cache = account.cache()](std::stop_token) {
        JunkScanner::Report report(std::vector<JunkItem>{});
        if (*silent) {
            report.silentPlaces = {cache};
            report.leftoversUnchecked = true;
        }
        return report;
    });
    QSignalSpy changes(&store, &JunkStore::leftOutChanged);
    scanAndWait(store);
    // Each of the two conditions adds a sentence, joined by a space, and the home folder is
    // shortened to a tilde.
    EXPECT_EQ(store.leftOut(),
              QString::fromUtf8("No se ha analizado \u00ab~/.cache\u00bb: su disco no responde. "
                                "No se buscan posibles restos: una carpeta de programas no "
                                "responde."));
    // The start of the first scan had no text to clear, so the one signal is that of the
    // publication.
    EXPECT_EQ(changes.count(), 1);
    *silent = false;
    scanAndWait(store);
    EXPECT_EQ(store.leftOut(), QString());
}

TEST_F(JunkStoreTest, SelectionOperations) {
    JunkStore store(desktop, JunkStore::systemScanner());
    scanAndWait(store);
    // A copy, so that it keeps the preselection while the store's own set changes.
    const auto before = store.selected();
    const std::int64_t sizeBefore = store.selectedSize();

    store.toggle(item(store, "Foob"));
    EXPECT_TRUE(store.isSelected(item(store, "Foob")));
    EXPECT_EQ(store.selectedSize(), sizeBefore + item(store, "Foob").size);
    store.toggle(item(store, "Foob"));
    EXPECT_EQ(store.selected(), before);
    EXPECT_EQ(store.selectedSize(), sizeBefore);

    store.toggle(item(store, "Foob"));
    store.toggle(item(store, "Zorblax"));
    // The choice is now 3 + 2 - 1 = 4 items. selectSafe() has to drop both leftovers and bring
    // old-build back, so merely adding the safe items would not pass.
    store.toggle(item(store, "old-build"));
    store.selectSafe();
    EXPECT_EQ(store.selected(), before);

    for (const char *name : {"com.example.Editor", "Xorg.0.log", "old-build"})
        store.toggle(item(store, name));
    EXPECT_FALSE(store.hasSelection());
    EXPECT_EQ(store.selectedSize(), 0);
    // With nothing chosen the cleaning ends without asking: no alert is shown and no message is
    // left.
    store.cleanSelected();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    EXPECT_TRUE(desktop.alerts.empty());
    EXPECT_FALSE(store.hasMessage());
}

TEST_F(JunkStoreTest, TheAlertNamesTheChosenItemsAndTheirSizeOnly) {
    JunkStore store(desktop, JunkStore::systemScanner());
    scanAndWait(store);
    // Unticks two of the three preselected items, which leaves old-build as the only one the alert
    // may count and measure.
    for (const char *name : {"com.example.Editor", "Xorg.0.log"})
        store.toggle(item(store, name));
    ASSERT_EQ(store.selected().size(), 1u);
    store.cleanSelected(); // no answer scripted: cancelled
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    // Fatal, because the next line reads the first alert.
    ASSERT_EQ(desktop.alerts.size(), 1u);
    const AlertRequest &alert = desktop.alerts[0];
    // The count and the noun are joined by a no-break space; an ordinary space here would not
    // compare equal.
    EXPECT_EQ(alert.message, QString::fromUtf8("\u00bfMover 1\u00a0elementos a la Papelera?"));
    EXPECT_EQ(alert.informative,
              QString::fromUtf8("Liberar\u00e1s aproximadamente ") +
                  Formatters::size(item(store, "old-build").size) +
                  QString::fromUtf8(" cuando vac\u00edes la Papelera; hasta entonces podr\u00e1s "
                                    "recuperarlos desde ella."));
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Limpiar"), QStringLiteral("Cancelar")}));
    EXPECT_TRUE(desktop.trashed.empty());
}

TEST_F(JunkStoreTest, TheAlertLeavesOutWhatFilesWithANameElsewhereKeep) {
    // A cache that hard-links its files into a project (as package managers' caches do): moving
    // the cache frees only what has no other name.
    const std::string linked = account.tree.file("home/proyecto/lib.so", 50'000);
    // The second name lies inside the Editor cache, so that item holds the unshared blob and the
    // shared library together.
    account.tree.hardLink("home/.cache/com.example.Editor/lib.so", linked);
    const std::string loose = account.tree.file("home/proyecto/datos.bin", 9'000);
    // This link is a cache item by itself, and all of it is shared: moving it frees nothing.
    account.tree.hardLink("home/.cache/datos.bin", loose);
    JunkStore store(desktop, JunkStore::systemScanner());
    scanAndWait(store);
    const JunkItem &editor = item(store, "com.example.Editor");
    const JunkItem &data = item(store, "datos.bin");
    EXPECT_EQ(editor.sharedSize, TestSupport::allocatedBytes(linked));
    // Sizes are allocated disk space, not file length: with blocks of 4096 bytes, a file of 20000
    // bytes takes 20480. That is why the expected values are measured and not written as numbers.
    EXPECT_EQ(editor.size, editor.sharedSize + TestSupport::allocatedBytes(cacheA + "/blob"));
    EXPECT_EQ(data.sharedSize, data.size);
    EXPECT_GT(data.size, 0);

    for (const char *name : {"Xorg.0.log", "old-build"}) // the two caches stay chosen
        store.toggle(item(store, name));
    ASSERT_EQ(store.selected(), (std::unordered_set<std::string>{editor.id(), data.id()}));
    store.cleanSelected(); // no answer scripted: cancelled
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    ASSERT_EQ(desktop.alerts.size(), 1u);
    // The space to be freed is the Editor cache's unshared part alone, since datos.bin adds its
    // size minus the same amount, zero. The second figure sums the shared parts of both items.
    EXPECT_EQ(desktop.alerts[0].informative,
              QString::fromUtf8("Liberar\u00e1s aproximadamente ") +
                  Formatters::size(editor.size - editor.sharedSize) +
                  QString::fromUtf8(" cuando vac\u00edes la Papelera; hasta entonces podr\u00e1s "
                                    "recuperarlos desde ella. Otros ") +
                  Formatters::size(editor.sharedSize + data.sharedSize) +
                  QString::fromUtf8(" son archivos que tienen tambi\u00e9n otro nombre fuera de "
                                    "lo elegido: seguir\u00e1n ocupando su espacio."));
}

TEST_F(JunkStoreTest, CancellingChangesNothingButCleanAllSafeHasReplacedTheSelection) {
    JunkStore store(desktop, JunkStore::systemScanner());
    scanAndWait(store);
    // Foob goes in and the log goes out, so the choice differs from the preselection but still
    // counts three.
    store.toggle(item(store, "Foob"));
    store.toggle(item(store, "Xorg.0.log"));
    const auto items = store.items();
    const auto selected = store.selected();
    store.cleanSelected();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    EXPECT_EQ(store.items(), items);
    EXPECT_EQ(store.selected(), selected);
    EXPECT_FALSE(store.hasMessage());

    store.cleanAllSafe();

    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    EXPECT_EQ(desktop.alerts.back().message,
              QString::fromUtf8("\u00bfMover 3\u00a0elementos a la Papelera?"));
    EXPECT_EQ(store.items(), items);
    // The earlier choice also had three items, so the alert's count cannot show the change; the
    // names do. The safe selection is set before the question is asked, and cancelling does not
    // bring the old one back.
    EXPECT_EQ(selectedNames(store),
              (std::set<std::string>{"com.example.Editor", "Xorg.0.log", "old-build"}));
    EXPECT_FALSE(store.hasMessage());
    EXPECT_TRUE(desktop.trashed.empty());
}

TEST_F(JunkStoreTest, AFailedMoveStaysListedSelectedAndCounted) {
    JunkStore store(desktop, JunkStore::systemScanner());
    scanAndWait(store);
    desktop.answers = {true};
    desktop.failures[log] = QStringLiteral("Permiso denegado"); // became unwritable
    QSignalSpy messages(&store, &JunkStore::messageChanged);
    store.cleanSelected();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    // The entry after the failed one is still tried: a failure does not end the cleaning.
    EXPECT_EQ(desktop.trashed, (std::vector<std::string>{cacheA, log, temporary})); // list order
    EXPECT_EQ(store.message(),
              QStringLiteral("Limpieza parcial: 1\u00a0elementos no se pudieron mover."));
    EXPECT_EQ(messages.count(), 1);
    // Two of the five moved, which leaves the log and the two leftovers.
    EXPECT_EQ(store.foundCount(), 3);
    EXPECT_EQ(selectedNames(store), std::set<std::string>{"Xorg.0.log"});
    EXPECT_FALSE(exists(cacheA));
    EXPECT_TRUE(exists(log));
    EXPECT_TRUE(exists(leftover1) && exists(leftover2)); // never chosen, never touched

    store.clearMessage();
    EXPECT_FALSE(store.hasMessage());
}

TEST_F(JunkStoreTest, AnItemThatVanishedSinceTheScanFailsAndNothingElseIsTouched) {
    JunkStore store(desktop, JunkStore::systemScanner());
    scanAndWait(store);
    // No failure is scripted for this path. The desktop's own rename fails because its source is
    // gone, and the store treats that like any other failed move: the item stays listed and
    // selected.
    ASSERT_EQ(std::remove(temporary.c_str()), 0); // gone behind the program's back
    desktop.answers = {true};
    store.cleanAllSafe();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    EXPECT_EQ(store.message(),
              QStringLiteral("Limpieza parcial: 1\u00a0elementos no se pudieron mover."));
    EXPECT_EQ(selectedNames(store), std::set<std::string>{"old-build"});
    EXPECT_TRUE(exists(PathBytes::appending(trash, "com.example.Editor")));
    EXPECT_TRUE(exists(PathBytes::appending(trash, "Xorg.0.log")));
    EXPECT_TRUE(exists(leftover1) && exists(leftover2));
}

TEST_F(JunkStoreTest, WhenTheTrashTakesNothingEveryItemStaysOnDisk) {
    // What a read-only mount or a tmpfs without a trash folder answers: every move fails.
    JunkStore store(desktop, JunkStore::systemScanner());
    scanAndWait(store);
    for (const std::string &p : {cacheA, log, temporary})
        desktop.failures[p] = QStringLiteral("Trashing on system internal mounts is not supported");
    desktop.answers = {true};
    store.cleanAllSafe();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    EXPECT_EQ(store.message(),
              QStringLiteral("Limpieza parcial: 3\u00a0elementos no se pudieron mover."));
    EXPECT_EQ(store.foundCount(), 5);
    EXPECT_EQ(store.selected().size(), 3u);
    for (const std::string &p : {cacheA, log, temporary})
        EXPECT_TRUE(exists(p)) << p;
}

TEST_F(JunkStoreTest, ANameThatIsNotUtf8IsShownAndTheRightEntryMoves) {
    // The byte E9 alone is not valid UTF-8, while the lookalike below spells the same letter
    // properly as C3 A9. The hyphen also ends the hex escape, which would otherwise take in the
    // letters that follow. The size, above Foob's 30000, puts this item first in the list.
    const std::string odd = account.tree.file("home/.cache/caf\xe9-cache/x", 50000);
    const std::string lookalike = account.tree.file("home/.cache/caf\xc3\xa9-cache/x", 100);
    JunkStore store(desktop, JunkStore::systemScanner());
    scanAndWait(store);
    const JunkItem &item0 = store.items().front();
    ASSERT_EQ(item0.name(), "caf\xe9-cache");
    const QModelIndex row = store.itemsModel()->index(0);
    EXPECT_EQ(row.data(JunkItemsModel::NameRole).toString(), displayText("caf\xe9-cache"));
    // The invalid byte is shown as one replacement character, so the shown name can no longer lead
    // back to the entry.
    EXPECT_EQ(row.data(JunkItemsModel::NameRole).toString(), QString::fromUtf8("caf\ufffd-cache"));
    EXPECT_EQ(row.data(JunkItemsModel::DetailRole).toString(),
              QString::fromUtf8("Cach\u00e9 \u00b7 caf\ufffd-cache"));
    // The identifier percent-encodes the raw byte, which keeps it apart from the lookalike's C3
    // A9.
    EXPECT_TRUE(
        row.data(JunkItemsModel::IdRole).toString().endsWith(QStringLiteral("caf%E9-cache")));

    // Goes over a copy of the list, because toggle() acts on the store during the loop. The
    // lookalike is unticked as well, so a move by shown name would be noticed.
    for (const JunkItem &i : std::vector<JunkItem>(store.items()))
        if (store.isSelected(i) && i.name() != "caf\xe9-cache")
            store.toggle(i);
    desktop.answers = {true};
    store.cleanSelected();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    EXPECT_EQ(desktop.trashed, std::vector<std::string>{account.cache("caf\xe9-cache")});
    EXPECT_TRUE(exists(PathBytes::appending(trash, "caf\xe9-cache/x")));
    EXPECT_TRUE(exists(lookalike));
    EXPECT_EQ(store.message(), QStringLiteral("Limpieza completada."));
}

TEST_F(JunkStoreTest, CleaningFiveThousandItemsKeepsEveryCount) {
    for (int i = 0; i < 5000; ++i)
        account.tree.file("home/.cache/many/" + std::to_string(i), 1);
    // Makes the folder of 5000 files the cache folder itself, so that each file is an item. The
    // Editor cache now lies outside it, hence 5000 + 1 log + 1 temporary entry + 2 leftovers =
    // 5004.
    account.point("XDG_CACHE_HOME", account.tree.path("home/.cache/many"));
    JunkStore store(desktop, JunkStore::systemScanner());
    scanAndWait(store);
    ASSERT_EQ(store.foundCount(), 5004); // with the fixture's log, temporary entry and leftovers
    std::size_t failing = 0;
    // Visits positions 0, 7, 14 and so on to 4998, 715 in all. The failures are counted as they
    // are set, because a leftover at such a position is passed over, as Foob is at 0.
    for (std::size_t i = 0; i < store.items().size(); i += 7) {
        if (store.items()[i].isSafeForBulk) {
            desktop.failures[store.items()[i].path] = QStringLiteral("fallo");
            ++failing;
        }
    }
    desktop.answers = {true};
    store.cleanAllSafe();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    EXPECT_EQ(desktop.alerts.back().message,
              QString::fromUtf8("\u00bfMover 5002\u00a0elementos a la Papelera?"));
    // Failed moves are recorded too, so this is the number of attempts: the 5000 files, the log
    // and the temporary entry.
    EXPECT_EQ(desktop.trashed.size(), 5002u);
    EXPECT_EQ(
        store.message(),
        QStringLiteral("Limpieza parcial: %1\u00a0elementos no se pudieron mover.").arg(failing));
    EXPECT_EQ(store.selected().size(), failing);
    EXPECT_EQ(static_cast<std::size_t>(store.foundCount()), failing + 2); // the two leftovers
    EXPECT_EQ(store.safeCount(), static_cast<int>(failing));
}

TEST_F(JunkStoreTest, RevealChangesNoState) {
    JunkStore store(desktop, JunkStore::systemScanner());
    scanAndWait(store);
    const auto items = store.items();
    const auto selected = store.selected();
    store.reveal(item(store, "Foob"));
    store.revealRow(1);
    store.revealRow(99); // no such row: nothing
    // Both ways of asking hand over the item's path, and row numbers follow the order of the
    // store's list.
    EXPECT_EQ(desktop.revealed, (std::vector<std::string>{leftover1, store.items()[1].path}));
    EXPECT_EQ(store.items(), items);
    EXPECT_EQ(store.selected(), selected);
    EXPECT_FALSE(store.hasMessage());
}

TEST_F(JunkStoreTest, TheRowsModelFollowsEveryChange) {
    JunkStore store(desktop, JunkStore::systemScanner());
    JunkItemsModel *model = store.itemsModel();
    // Attached before the first scan, so it checks the model's signals and rows through all the
    // changes below, and it aborts the program on a breach.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto roles = model->roleNames();
    EXPECT_EQ((std::set<QByteArray>(roles.begin(), roles.end())),
              (std::set<QByteArray>{"id", "name", "detail", "sizeText", "kindIcon", "isSafeForBulk",
                                    "isSelected", "folder"}));
    scanAndWait(store);
    ASSERT_EQ(model->rowCount(), 5);
    // A plain index is good only while the rows stay as they are. It is used up to the toggle,
    // which changes data and no rows.
    const QModelIndex first = model->index(0);
    EXPECT_EQ(first.data(JunkItemsModel::NameRole).toString(), QStringLiteral("Foob"));
    EXPECT_EQ(first.data(JunkItemsModel::DetailRole).toString(),
              QString::fromUtf8("Posible resto \u00b7 Aplicaci\u00f3n no encontrada: Foob"));
    EXPECT_EQ(first.data(JunkItemsModel::SizeTextRole).toString(),
              Formatters::size(store.items()[0].size));
    EXPECT_EQ(first.data(JunkItemsModel::KindIconRole).toString(),
              QStringLiteral("puzzlepiece.extension.fill"));
    EXPECT_FALSE(first.data(JunkItemsModel::IsSafeForBulkRole).toBool());
    EXPECT_FALSE(first.data(JunkItemsModel::IsSelectedRole).toBool());
    EXPECT_EQ(first.data(JunkItemsModel::IdRole).toString(),
              QString::fromStdString(PathBytes::fileUri(leftover1)));
    const QModelIndex cache = model->index(1);
    // The detail shows the last part of com.example.Editor, not the whole folder name.
    EXPECT_EQ(cache.data(JunkItemsModel::DetailRole).toString(),
              QString::fromUtf8("Cach\u00e9 \u00b7 Editor"));
    EXPECT_EQ(cache.data(JunkItemsModel::KindIconRole).toString(),
              QStringLiteral("shippingbox.fill"));
    EXPECT_TRUE(cache.data(JunkItemsModel::IsSelectedRole).toBool());

    // Made after the scan, so that it counts the toggle's signal alone.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    store.toggleRow(0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    // Naming the one role that changed spares a view from reading the row's other roles again.
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{JunkItemsModel::IsSelectedRole});
    EXPECT_TRUE(first.data(JunkItemsModel::IsSelectedRole).toBool());
    store.selectSafe();
    EXPECT_FALSE(model->index(0).data(JunkItemsModel::IsSelectedRole).toBool());

    desktop.answers = {true};
    store.cleanAllSafe();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    EXPECT_EQ(model->rowCount(), 2);
    store.scan();
    EXPECT_EQ(model->rowCount(), 0);
    waitForScan(store);
    // The desktop really moved the three safe items off their places, so the new scan finds just
    // the two leftovers.
    EXPECT_EQ(model->rowCount(), 2);
}

} // namespace
} // namespace moravik

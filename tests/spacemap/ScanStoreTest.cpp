/*
 * Drives ScanStore through a fake desktop and temporary folder trees, and checks what a screen
 * would see: signals and their order, counts, filtered rows, the selection and moves to the trash.
 * A typical test puts a path in services.nextFolder, calls chooseFolder() and waits for
 * isScanning() to drop, because the walk runs in the background and its result arrives through the
 * event loop. The store takes its scanner as an argument, so one test can hold a walk at a gate
 * and decide when it goes on. Where a walk may outlive what the test did with it, the background
 * tasks are drained first and the posted events after them. The last test drives a FileListModel
 * with no store at all.
 */
#include "platform/ui/WorkQueues.h"
#include "spacemap/ui/FileListModel.h"
#include "spacemap/ui/FolderListModel.h"
#include "spacemap/ui/ScanStore.h"

#include "FakeDesktopServices.h"
#include "IsolatedAccount.h"
#include "TempTree.h"
#include "common/Formatters.h"
#include "EventLoop.h"
#include "Gate.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace moravik {
namespace {

using TestSupport::waitUntil;

using TestSupport::FakeDesktopServices;
using TestSupport::TempTree;

// Every change signal of the store, recorded in emission order.
class SignalLog {
public:
    // The store is both sender and context of these connections, so they last as long as the store
    // and not as long as the log. The slots write through `this`, so the log has to be there for
    // as long as the store still emits.
    explicit SignalLog(ScanStore &store) {
        // The inner lambda copies `this` and the pointer `name` rather than referring to this
        // constructor's locals, which are gone when the signals come. The names are string
        // literals, so the pointers stay valid.
        const auto add = [&](auto signal, const char *name) {
            QObject::connect(&store, signal, &store, [this, name] { names.push_back(name); });
        };
        add(&ScanStore::rootURLChanged, "rootURL");
        add(&ScanStore::categoryChanged, "category");
        add(&ScanStore::searchChanged, "search");
        add(&ScanStore::selectedChanged, "selected");
        add(&ScanStore::isScanningChanged, "isScanning");
        add(&ScanStore::scannedCountChanged, "scannedCount");
        add(&ScanStore::skippedCountChanged, "skippedCount");
        add(&ScanStore::errorMessageChanged, "errorMessage");
        add(&ScanStore::filesChanged, "files");
    }
    std::vector<std::string> names;
};

class ScanStoreTest : public ::testing::Test {
protected:
    // Scans `tree` through the chooser and waits for the result.
    void scan(const std::string &folder) {
        // The path the fake chooser will answer with, so it must be set before chooseFolder().
        services.nextFolder = folder;
        store.chooseFolder();
        // A timeout leaves only this helper: the failure is recorded as fatal, but the calling
        // test goes on to its next line.
        ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    }

    // Declared before the store, which goes on using it after construction: members are destroyed
    // in reverse order, so the services outlive the store.
    FakeDesktopServices services;
    ScanStore store{services, ScanStore::systemScanner()};
    TempTree tree;
};

TEST_F(ScanStoreTest, StartsWithTheInitialValues) {
    EXPECT_FALSE(store.rootPath());
    EXPECT_EQ(store.rootURLText(), QString());
    EXPECT_EQ(store.category(), FileCategory::all);
    EXPECT_EQ(store.search(), QString());
    EXPECT_FALSE(store.selected());
    // -1 stands for "no row", here because nothing is selected and later also when the filter
    // hides the selected file.
    EXPECT_EQ(store.selectedRow(), -1);
    EXPECT_FALSE(store.isScanning());
    EXPECT_EQ(store.scannedCount(), 0);
    EXPECT_EQ(store.skippedCount(), 0);
    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_EQ(store.fileCount(), 0);
    EXPECT_EQ(store.totalSize(), 0);
    EXPECT_EQ(store.filteredCount(), 0);
    EXPECT_TRUE(store.files().empty());
}

TEST_F(ScanStoreTest, StartWithoutAFolderAndACancelledChooserChangeNothing) {
    SignalLog log(store);
    store.start();
    store.chooseFolder(); // the fake answers "cancel"
    EXPECT_TRUE(log.names.empty());
    // One chooser was shown, with its title, so the empty log comes from the cancelled answer. It
    // also shows that start() without a folder opens no chooser of its own.
    ASSERT_EQ(services.chooserTitles.size(), 1u);
    EXPECT_EQ(services.chooserTitles[0], QStringLiteral("Elegir"));
    EXPECT_FALSE(store.isScanning());
}

TEST_F(ScanStoreTest, AScanPublishesEveryMultipleOf250ThenTheCount) {
    struct Case {
        int files;
        std::vector<qint64> published;
    };
    // The leading 0 is the reset at the start and the last value comes from the completion;
    // between them comes each multiple of 250. With 1000 files the last multiple is also the
    // total, so 1000 is published twice: the signal is sent even when the value stays the same.
    // Three files reach no multiple, which leaves 0 and 3.
    const Case cases[] = {
        {1100, {0, 250, 500, 750, 1000, 1100}},
        {1000, {0, 250, 500, 750, 1000, 1000}},
        {3, {0, 3}},
    };
    for (const Case &c : cases) {
        TempTree t;
        // Seven folders of at most 158 files each for the 1100: no single folder reaches 250, so
        // the multiples only come out right if the count runs across folders.
        for (int i = 0; i < c.files; ++i)
            t.file(TestSupport::numbered("d", i % 7) + TestSupport::numbered("/f", i) + ".txt");
        std::vector<qint64> published;
        const auto connection =
            QObject::connect(&store, &ScanStore::scannedCountChanged, &store,
                             [&] { published.push_back(store.scannedCount()); });
        scan(t.root());
        // The slot writes to this round's `published`, while the store lives on into the next
        // round.
        QObject::disconnect(connection);
        EXPECT_EQ(published, c.published) << c.files << " files";
        EXPECT_EQ(store.fileCount(), c.files);
        EXPECT_EQ(store.scannedCount(), c.files);
    }
}

TEST_F(ScanStoreTest, StartAndCompletionAssignInTheirOrder) {
    // The sizes fix the order, largest first, so row 0 selected below is big.mp4.
    tree.file("a/big.mp4", 3 * 4096);
    tree.file("a/small.txt", 1);
    scan(tree.root());
    ASSERT_EQ(store.fileCount(), 2);
    store.select(0);
    services.answers = {true};
    // Makes the move of this one path fail with the given text. A failed move keeps the file
    // selected, so the next start has both a selection and a message to clear.
    services.failures[tree.path("a/big.mp4")] = QStringLiteral("Permiso denegado");
    store.moveSelectedToTrash(); // leaves an error message to be cleared by the next start
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));
    ASSERT_FALSE(store.errorMessage().isEmpty());
    store.setCategory(FileCategory::videos);
    store.setSearch(QStringLiteral("big"));

    // A folder that cannot be walked, so that the completion changes skippedCount too.
    SignalLog log(store);
    services.nextFolder = tree.path("missing");
    store.chooseFolder();
    // What chooseFolder() assigns before it returns: no event loop has run in between, so nothing
    // of the walk's result can be mixed in. Category and search are missing because a new scan
    // keeps them, as the checks below confirm.
    const std::vector<std::string> started = {"rootURL",  "isScanning",   "files",
                                              "selected", "scannedCount", "errorMessage"};
    EXPECT_EQ(log.names, started);
    EXPECT_TRUE(store.isScanning());
    EXPECT_EQ(store.fileCount(), 0);
    EXPECT_FALSE(store.selected());
    EXPECT_EQ(store.category(), FileCategory::videos);
    EXPECT_EQ(store.search(), QStringLiteral("big"));

    log.names.clear();
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    // isScanning comes last, so whoever reacts to the end of a scan finds the files and both
    // counts already in place. scannedCount is signalled although the folder gave no files.
    const std::vector<std::string> finished = {"files", "scannedCount", "skippedCount",
                                               "isScanning"};
    EXPECT_EQ(log.names, finished);
    EXPECT_EQ(store.skippedCount(), 1);
}

// The real walk, held at the gate before it walks `held` (every other folder is walked at once);
// it records whether the held walk was asked to stop by the time it was let go.
struct HeldScanner {
    explicit HeldScanner(std::string folder) : held(std::move(folder)) {}

    // Compared as a whole string with the root the store passes on, so it must be spelled exactly
    // like the chosen folder.
    std::string held;
    TestSupport::Gate gate;
    // Atomic because the walk writes it on a background thread and the test reads it on its own.
    std::atomic<bool> heldWasStopped{false};

    // The returned function refers to this object, so the object must outlive every walk started
    // with it; the test below drains the background tasks before it ends.
    ScanStore::Scanner scanner() {
        return [this](const std::string &root, const FileScanner::Progress &progress,
                      std::stop_token stop) {
            if (root == held) {
                gate.pass();
                // Read after the gate and not before it: the value then covers a stop requested at
                // any time while the walk was held.
                heldWasStopped = stop.stop_requested();
            }
            return FileScanner::scan(root, progress, 2, stop);
        };
    }
};

TEST(ScanStoreReplaced, AFolderChosenDuringAScanReplacesItAndTheResultIsTheNewFolders) {
    TempTree first, second;
    first.file("a.bin");
    first.file("b.bin");
    second.file("only.txt");
    HeldScanner walk(first.root());
    FakeDesktopServices services;
    {
        // The inner block destroys the store before the services and the held scanner that it
        // uses.
        ScanStore store(services, walk.scanner());
        services.nextFolder = first.root();
        store.chooseFolder();
        ASSERT_TRUE(store.isScanning());
        services.nextFolder = second.root();
        store.chooseFolder(); // the first walk still waits at the gate
        EXPECT_EQ(store.rootPath(), second.root());
        // The second folder holds one file and the first holds two, so a count of 1 can only be
        // the new folder's result.
        ASSERT_TRUE(waitUntil([&] { return store.fileCount() == 1 && !store.isScanning(); }));
        EXPECT_EQ(store.files().itemAt(0).path, second.path("only.txt"));

        // The replaced walk goes on now: it was told to stop, and what it finds is never shown.
        walk.gate.open();
        // The order matters: once the background tasks are over, whatever the replaced walk had to
        // deliver has been posted, and processEvents() then delivers it. Only after both do the
        // checks below show that a late result is ignored, and only then has heldWasStopped surely
        // been written.
        WorkQueues::waitForBackgroundTasks();
        QCoreApplication::processEvents();
        EXPECT_TRUE(walk.heldWasStopped);
        EXPECT_EQ(store.rootPath(), second.root());
        EXPECT_EQ(store.fileCount(), 1);
        EXPECT_EQ(store.files().itemAt(0).path, second.path("only.txt"));
        EXPECT_FALSE(store.isScanning());
    }
}

// A desktop whose alert runs `duringAlert` before it answers yes, as the real one runs an event
// loop while it is open.
class AlertHook : public FakeDesktopServices {
public:
    // The fake's own confirm() is called so that the request is still recorded, but its answer is
    // dropped: this desktop says yes whatever `answers` holds.
    bool confirm(const AlertRequest &request) override {
        FakeDesktopServices::confirm(request);
        if (duringAlert)
            duringAlert();
        return true;
    }
    // Empty means that nothing happens while the alert is open.
    std::function<void()> duringAlert;
};

TEST(ScanStoreTrashGuard, OnlyTheFileConfirmedMovesAndNothingWhenTheSelectionChangedMeanwhile) {
    TempTree tree;
    tree.file("big.bin", 8192);
    tree.file("small.bin", 10);
    AlertHook services;
    ScanStore store(services, ScanStore::systemScanner());
    services.nextFolder = tree.root();
    store.chooseFolder();
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    ASSERT_EQ(store.fileCount(), 2);

    // While the alert for big.bin is open, the selection moves to small.bin: neither moves.
    store.select(0);
    ASSERT_EQ(store.selected()->name(), "big.bin");
    // Runs inside confirm(), between the question about big.bin and the yes, so the answer returns
    // to a store whose selection is no longer the file it asked about.
    services.duringAlert = [&] { store.select(1); };
    store.moveSelectedToTrash();
    // No wait is needed: the move is given up before moveSelectedToTrash() returns.
    EXPECT_FALSE(store.isMoving());
    EXPECT_TRUE(services.trashed.empty());
    EXPECT_EQ(store.fileCount(), 2);

    // Left as it was, the confirmed file moves.
    services.duringAlert = nullptr;
    // The selection is still small.bin, where the hook left it, so that is the file confirmed and
    // moved now; big.bin is the one that remains.
    store.moveSelectedToTrash();
    ASSERT_TRUE(waitUntil([&] { return !store.isMoving(); }));
    EXPECT_EQ(services.trashed, std::vector<std::string>{tree.path("small.bin")});
    EXPECT_EQ(store.fileCount(), 1);
}

// A root that cannot be walked is treated like any skipped folder: it adds one to the skipped
// count and sets no error message.
TEST_F(ScanStoreTest, AFolderThatCannotBeWalkedEndsWithNoFilesAndOneSkipped) {
    scan(tree.path("missing"));
    EXPECT_EQ(store.fileCount(), 0);
    EXPECT_EQ(store.skippedCount(), 1);
    EXPECT_EQ(store.errorMessage(), QString());
}

class ScanStoreFilterTest : public ScanStoreTest {
protected:
    void SetUp() override {
        // Distinct sizes, so the scanner's order is fixed: largest first.
        int blocks = 20;
        // Sizes run from 20 blocks (81,920 bytes) down to 14 (57,344), so with no filter a file's
        // row is its place in this list: playa_2023.png is 3 and vídeo.mp4 is 4, which later tests
        // rely on. The literal is cut after \xad because "d" and "e" are hex digits too and would
        // be read as part of the escape.
        for (const char *name : {"Fotos/IMG_2023_01.jpg", "2023/resumen.pdf",
                                 "Fotos/holiday-video.mp4", "Fotos/playa_2023.png",
                                 "v\xc3\xad"
                                 "deo.mp4",
                                 "Fotos/IMG_2022.jpg", "notas.txt"})
            tree.file(name, static_cast<std::size_t>(blocks--) * 4096);
        scan(tree.root());
        ASSERT_EQ(store.fileCount(), 7);
    }
    // Keeps the order of the filtered list, so comparisons with it check the order of the rows as
    // well as which files passed.
    std::vector<std::string> filteredNames() const {
        std::vector<std::string> out;
        for (const FileItem &f : store.filteredItems())
            out.emplace_back(f.name());
        return out;
    }
};

TEST_F(ScanStoreFilterTest, CategoryAndSearchFilterTheListButNotTheTotals) {
    using V = std::vector<std::string>;
    const qint64 total = store.totalSize();
    // Each file here has a single name, so the total is the plain sum of the rows; with hard links
    // it would be smaller.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < store.files().size(); ++i)
        sum += store.files().sizeAt(i);
    EXPECT_EQ(total, sum);
    EXPECT_GT(total, 0);

    // No filter: the files themselves, in their order.
    std::vector<FileItem> all;
    for (std::size_t i = 0; i < store.files().size(); ++i)
        all.push_back(store.files().itemAt(i));
    EXPECT_EQ(store.filteredItems(), all);

    struct Case {
        FileCategory category;
        const char *search;
        V kept;
    };
    // "VIDEO" finds holiday-video.mp4 but not vídeo.mp4: case is ignored, accents are not. "Fotos"
    // finds nothing because only the file's name is searched, not its folder. For the same reason
    // "2023" would not match resumen.pdf, which merely lies in a folder called 2023. The last case
    // clears both filters and brings all seven back.
    const Case cases[] = {
        {FileCategory::all, "VIDEO", V{"holiday-video.mp4"}},
        {FileCategory::all, "video", V{"holiday-video.mp4"}},
        {FileCategory::all,
         "v\xc3\xad"
         "deo",
         V{"v\xc3\xad"
           "deo.mp4"}},
        {FileCategory::images, "2023", V{"IMG_2023_01.jpg", "playa_2023.png"}},
        {FileCategory::all, "Fotos", V{}},
        {FileCategory::documents, "", V{"resumen.pdf", "notas.txt"}},
        {FileCategory::all, "",
         V{"IMG_2023_01.jpg", "resumen.pdf", "holiday-video.mp4", "playa_2023.png",
           "v\xc3\xad"
           "deo.mp4",
           "IMG_2022.jpg", "notas.txt"}},
    };
    for (const Case &c : cases) {
        store.setCategory(c.category);
        store.setSearch(QString::fromUtf8(c.search));
        // Checked without waiting: the list is already filtered when the setters return.
        EXPECT_EQ(filteredNames(), c.kept) << c.search;
        EXPECT_EQ(store.filteredCount(), static_cast<qint64>(c.kept.size()));
        EXPECT_EQ(store.largestFiles()->rowCount(), static_cast<int>(c.kept.size()));
        EXPECT_EQ(store.totalSize(), total);
        EXPECT_EQ(store.fileCount(), 7);
    }
}

// The first search folds the names in the background; from then on searches scan the fold,
// with the same answers, and a trashed file leaves it (the fold is made again).
TEST_F(ScanStoreFilterTest, SearchesOverTheFoldedNamesKeepTheSameFiles) {
    using V = std::vector<std::string>;
    // A scan alone does not fold the names; it takes a search.
    EXPECT_FALSE(store.namesFolded());
    store.setSearch(QStringLiteral("2023"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return store.namesFolded(); }));
    const V with2023{"IMG_2023_01.jpg", "playa_2023.png"};
    EXPECT_EQ(filteredNames(), with2023);
    store.setSearch(QStringLiteral("IMG_"));
    EXPECT_EQ(filteredNames(), (V{"IMG_2023_01.jpg", "IMG_2022.jpg"}));
    store.setSearch(QStringLiteral("img_2023"));
    EXPECT_EQ(filteredNames(), (V{"IMG_2023_01.jpg"}));
    // A capital Í finds the small one, so case is ignored beyond ASCII in the folded names too.
    store.setSearch(QStringLiteral("V\u00cdDEO"));
    EXPECT_EQ(filteredNames(), (V{"v\xc3\xad"
                                  "deo.mp4"}));
    store.setCategory(FileCategory::videos);
    store.setSearch(QStringLiteral("o"));
    EXPECT_EQ(filteredNames(), (V{"holiday-video.mp4", "v\xc3\xad"
                                                       "deo.mp4"}));
    store.setCategory(FileCategory::all);
    store.setSearch(QStringLiteral("2023"));
    // Changing the category or the search keeps the fold, since the files are the same.
    EXPECT_TRUE(store.namesFolded());

    store.select(1); // playa_2023.png
    ASSERT_EQ(store.selected()->name(), "playa_2023.png");
    services.answers = {true};
    store.moveSelectedToTrash();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));
    EXPECT_EQ(store.fileCount(), 6);
    // Read without waiting for the new fold: the list must be right while it is still being made.
    EXPECT_EQ(filteredNames(), (V{"IMG_2023_01.jpg"}));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return store.namesFolded(); }));
    store.setSearch(QStringLiteral("202"));
    EXPECT_EQ(filteredNames(), (V{"IMG_2023_01.jpg", "IMG_2022.jpg"}));
    // playa_2023.png has an "a" as well and would stand between these two, so its absence shows
    // that the new fold no longer holds the trashed file.
    store.setSearch(QStringLiteral("a"));
    EXPECT_EQ(filteredNames(), (V{"holiday-video.mp4", "notas.txt"}));
}

TEST_F(ScanStoreFilterTest, SelectionSurvivesFiltersAndShowsInTheRows) {
    store.setSearch(QStringLiteral("2023"));
    store.select(1); // playa_2023.png
    ASSERT_TRUE(store.selected());
    EXPECT_EQ(store.selected()->name(), "playa_2023.png");
    EXPECT_EQ(store.selectedRow(), 1);
    EXPECT_TRUE(store.largestFiles()->index(1).data(FileListModel::IsSelectedRole).toBool());
    EXPECT_FALSE(store.largestFiles()->index(0).data(FileListModel::IsSelectedRole).toBool());
    EXPECT_EQ(store.selectedData().value("name").toString(), QStringLiteral("playa_2023.png"));

    store.setSearch(QStringLiteral("IMG")); // filtered out: still selected, no row
    EXPECT_EQ(store.selected()->name(), "playa_2023.png");
    EXPECT_EQ(store.selectedRow(), -1);
    store.setSearch(QString());
    // The selection follows the file and not the row number: the same file was row 1 under "2023",
    // had no row under "IMG" and is row 3 of the whole list.
    EXPECT_EQ(store.selectedRow(), 3);
    store.revealSelected();
    ASSERT_EQ(services.revealed.size(), 1u);
    EXPECT_EQ(services.revealed[0], tree.path("Fotos/playa_2023.png"));
}

TEST_F(ScanStoreFilterTest, TrashAsksFirstAndOnlyAConfirmedMoveRemovesTheFile) {
    store.select(4); // vídeo.mp4
    // A copy, because the selection is gone once the move succeeds and the checks after it still
    // need the path and size.
    const FileItem chosen = *store.selected();
    const qint64 total = store.totalSize();

    // Cancelled: nothing changes.
    services.answers = {false};
    store.moveSelectedToTrash();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));
    ASSERT_EQ(services.alerts.size(), 1u);
    // Refers into a vector that grows with each alert, so it is read only before the next move.
    const AlertRequest &alert = services.alerts[0];
    EXPECT_EQ(alert.message,
              QStringLiteral("\u00bfMover \u201cv\u00eddeo.mp4\u201d a la papelera?"));
    EXPECT_EQ(alert.informative,
              QStringLiteral("Moravik nunca borra archivos sin esta confirmaci\u00f3n."));
    EXPECT_EQ(alert.buttons,
              (QStringList{QStringLiteral("Mover a la papelera"), QStringLiteral("Cancelar")}));
    EXPECT_TRUE(services.trashed.empty());
    EXPECT_EQ(store.selected(), chosen);
    EXPECT_EQ(store.fileCount(), 7);

    // Failed: the platform's text, the file stays listed and selected.
    services.answers = {true};
    services.failures[chosen.path] = QStringLiteral("No hay papelera en este volumen");
    store.moveSelectedToTrash();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));
    EXPECT_EQ(store.errorMessage(), QStringLiteral("No hay papelera en este volumen"));
    EXPECT_EQ(store.selected(), chosen);
    EXPECT_EQ(store.fileCount(), 7);
    store.clearErrorMessage();
    EXPECT_EQ(store.errorMessage(), QString());

    // Confirmed and moved.
    services.failures.clear();
    services.answers = {true};
    store.moveSelectedToTrash();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));
    EXPECT_EQ(services.trashed.back(), chosen.path);
    EXPECT_FALSE(store.selected());
    EXPECT_EQ(store.fileCount(), 6);
    EXPECT_EQ(store.totalSize(), total - chosen.size);
    EXPECT_FALSE(store.files().indexOf(chosen.path));
    for (const FileItem &f : store.filteredItems())
        EXPECT_NE(f.path, chosen.path);
    EXPECT_EQ(store.filteredCount(), 6);

    // Nothing selected: no alert at all.
    store.moveSelectedToTrash();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));
    // One alert each for the cancelled, the failed and the completed move; the call with nothing
    // selected added none.
    EXPECT_EQ(services.alerts.size(), 3u);
}

TEST_F(ScanStoreTest, ListModelsShowTheFrontOfTheFilteredFiles) {
    for (int i = 0; i < 1100; ++i)
        tree.file(TestSupport::numbered("d/f", i) + (i % 2 ? ".jpg" : ".txt"));
    // The testers are attached before the scan, so they check the models while the rows change and
    // abort on the first broken rule.
    QAbstractItemModelTester listTester(store.largestFiles(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester bubbleTester(store.bubbles(),
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    scan(tree.root());
    EXPECT_EQ(store.filteredCount(), 1100);
    // Each model stops at its own limit, 1000 rows for the list and 14 for the bubbles, while
    // filteredCount still tells all 1100.
    EXPECT_EQ(store.largestFiles()->rowCount(), 1000);
    EXPECT_EQ(store.bubbles()->rowCount(), 14);
    EXPECT_EQ(store.filteredCountText(), Formatters::count(1100));

    const QModelIndex last = store.largestFiles()->index(999);
    // Ranks count from 1 and filtered indexes from 0, so row 999 has rank 1000.
    EXPECT_EQ(last.data(FileListModel::RankRole).toInt(), 1000);
    EXPECT_EQ(last.data(FileListModel::FilteredIndexRole).toInt(), 999);
    // The files are all of one size, so their order is not fixed; the expected values are looked
    // up through the filtered index instead of naming a file.
    const std::size_t i = store.filteredFiles()[999];
    EXPECT_EQ(last.data(FileListModel::NameRole).toString(),
              QString::fromStdString(std::string(store.files().nameAt(i))));
    EXPECT_EQ(last.data(FileListModel::ParentRole).toString(), QStringLiteral("d"));
    EXPECT_EQ(last.data(FileListModel::IdRole).toString(),
              QString::fromStdString(store.files().pathAt(i)));
    EXPECT_EQ(last.data(FileListModel::SizeRole).toLongLong(), store.files().sizeAt(i));
    EXPECT_EQ(last.data(FileListModel::SizeTextRole).toString(),
              Formatters::size(store.files().sizeAt(i)));
    const QHash<int, QByteArray> roles = store.largestFiles()->roleNames();
    EXPECT_EQ(roles.value(FileListModel::IconRole), QByteArray("icon"));

    store.setCategory(FileCategory::images);
    // The odd numbers from 0 to 1099 are the .jpg files, 550 of them, which is under the limit, so
    // all are shown.
    EXPECT_EQ(store.largestFiles()->rowCount(), 550);
    EXPECT_EQ(store.bubbles()->index(0).data(FileListModel::IconRole).toString(),
              QStringLiteral("photo.fill"));
    store.select(2);
    EXPECT_TRUE(store.bubbles()->index(2).data(FileListModel::IsSelectedRole).toBool());
    store.setSearch(QStringLiteral("nothing matches this"));
    EXPECT_EQ(store.largestFiles()->rowCount(), 0);
    EXPECT_EQ(store.bubbles()->rowCount(), 0);
    // A search that leaves no rows still keeps the selection.
    EXPECT_TRUE(store.selected());
}

// A file with three names in the tree: the total counts it once, every name is a row that says
// so (and is found by the search), the confirmation says when the space comes back, and the
// folder view counts it under its first name only.
TEST_F(ScanStoreTest, AFileWithSeveralNamesCountsOnceAndEveryRowSaysSo) {
    const std::string first = tree.file("a/copia.bin", 50000);
    tree.hardLink("b/copia.bin", first);
    tree.hardLink("c/otra.bin", first);
    const std::string own = tree.file("c/propio.txt", 5000);
    QAbstractItemModelTester folderTester(store.folderList(),
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    scan(tree.root());
    EXPECT_EQ(store.fileCount(), 4);
    // Four rows but two files on disk: copia.bin's blocks are added once for its three names, and
    // propio.txt's once.
    EXPECT_EQ(store.totalSize(),
              TestSupport::allocatedBytes(first) + TestSupport::allocatedBytes(own));
    int named = 0;
    // Counts the rows instead of naming them, since names of equal size may come in any order.
    // propio.txt has one name, which leaves three of the four rows.
    for (int r = 0; r < store.largestFiles()->rowCount(); ++r)
        if (store.largestFiles()->index(r).data(FileListModel::NamesRole).toString() ==
            QStringLiteral("3\u00a0nombres"))
            ++named;
    EXPECT_EQ(named, 3);
    store.setSearch(QStringLiteral("otra"));
    ASSERT_EQ(store.filteredCount(), 1);
    store.select(0);
    // Refused, so that the question can be read while all four names stay for the folder view
    // below.
    services.answers = {false};
    store.moveSelectedToTrash();
    ASSERT_EQ(services.alerts.size(), 1u);
    EXPECT_TRUE(services.alerts[0].informative.contains(QStringLiteral("3\u00a0nombres")))
        << services.alerts[0].informative.toStdString();
    store.setSearch({});

    FolderListModel &folders = *store.folderList();
    ASSERT_EQ(folders.count(), 3); // a, c, b: b's only file counts under a
    EXPECT_EQ(folders.index(0).data(FolderListModel::NameRole).toString(), QStringLiteral("a"));
    EXPECT_EQ(folders.index(2).data(FolderListModel::NameRole).toString(), QStringLiteral("b"));
    // Its one file is already counted under a, so b is listed with nothing of its own, which also
    // puts it last.
    EXPECT_EQ(folders.index(2).data(FolderListModel::ShareTextRole).toString(),
              QStringLiteral("0\u00a0%"));
    EXPECT_EQ(folders.index(2).data(FolderListModel::DetailRole).toString(),
              QStringLiteral("0\u00a0archivos"));
}

TEST(ScanStoreLifetime, AStoreDroppedDuringAScanIsNotWrittenTo) {
    TempTree t;
    for (int i = 0; i < 5000; ++i)
        t.file(TestSupport::numbered("z/", i));
    FakeDesktopServices services;
    // Several rounds, because how far a walk has got when its store is dropped differs from one to
    // the next.
    for (int round = 0; round < 5; ++round) {
        auto store = std::make_unique<ScanStore>(services, ScanStore::systemScanner());
        services.nextFolder = t.root();
        store->chooseFolder();
        ASSERT_TRUE(store->isScanning());
        QCoreApplication::processEvents(); // some progress may be queued, some not yet sent
        store.reset();
    }
    // Lets the orphaned walks finish and then delivers what they posted, while the tree and the
    // services still exist. There is no value to compare: the test passes by getting through this
    // without a crash.
    WorkQueues::waitForBackgroundTasks();
    QCoreApplication::processEvents();
    SUCCEED();
}

// The model on its own: it shows the front of the rows it is given, as given.
TEST(FileListModelTest, ShowsTheFrontOfTheRowsItIsGivenAndTheSelectedRow) {
    const FileTable files = FileTable::fromItems({
        {"/d/a.txt", 300, FileCategory::documents},
        {"/d/b.jpg", 200, FileCategory::images},
        {"/d/c.jpg", 100, FileCategory::images},
    });
    // Shows at most two rows.
    FileListModel model(2, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);

    // Positions in the table: 1 and 2 are b.jpg and c.jpg. The filtered index of c.jpg is
    // nevertheless 1, its place among the rows that passed and not in the table.
    const FilteredFiles images(std::vector<std::uint32_t>{1, 2});
    QSignalSpy counts(&model, &FileListModel::countChanged);
    model.show(files, images);
    // Going from no rows to two is announced once, not once per row.
    EXPECT_EQ(counts.size(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0).data(FileListModel::NameRole).toString(), QStringLiteral("b.jpg"));
    EXPECT_EQ(model.index(1).data(FileListModel::IdRole).toString(), QStringLiteral("/d/c.jpg"));
    EXPECT_EQ(model.index(1).data(FileListModel::FilteredIndexRole).toInt(), 1);

    const FilteredFiles all = FilteredFiles::everything(files.size());
    model.show(files, all); // three pass, two shown
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0).data(FileListModel::NameRole).toString(), QStringLiteral("a.txt"));

    // Created after the last show(), so it counts only what the selection changes.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setSelectedRow(1);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_FALSE(model.index(0).data(FileListModel::IsSelectedRole).toBool());
    EXPECT_TRUE(model.index(1).data(FileListModel::IsSelectedRole).toBool());
    model.setSelectedRow(-1);
    EXPECT_FALSE(model.index(1).data(FileListModel::IsSelectedRole).toBool());
}

} // namespace
} // namespace moravik

// The window as the user meets it, on the offscreen platform: menu commands, the welcome panel,
// the list and its badge, the detail bar, bubbles, the error alert, switching screens, keys.

#include "app/FramePace.h"
#include "app/MoravikApp.h"
#include "app/ScreenStores.h"
#include "spacemap/SpaceMapTexts.h"
#include "spacemap/ui/BubbleLayoutModel.h"

#include "FakeDesktopServices.h"
#include "Gate.h"
#include "IsolatedAccount.h"
#include "TempTree.h"
#include "common/Formatters.h"
#include "EventLoop.h"
#include "QuickProbe.h"

#include <QAbstractItemModelTester>
#include <QQmlContext>
#include <QQmlExpression>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <set>

namespace moravik {
namespace {

using TestSupport::text;
using TestSupport::waitUntil;

using TestSupport::FakeDesktopServices;
using TestSupport::TempTree;

// Fixture for the window tests: googletest builds a fresh one for each test, so none inherits a
// folder, a selection or recorded calls from another. Member order matters. `tree`, `services` and
// `beforeWalk` are declared before `app`, so they exist while the window is built and are
// destroyed only after it; a walk reads `beforeWalk` through `this` and therefore needs it to
// outlive `app`.
class WindowTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so the tests may use
    // `app.window()` without checking that the window came up.
    void SetUp() override { ASSERT_TRUE(TestSupport::showMainWindow(app)); }

    // Collected afresh on each call, because lists and repeaters make and drop items as the data
    // or the scroll position changes; a kept copy could hold pointers to deleted items.
    std::vector<QQuickItem *> items() const {
        return TestSupport::itemsBelow(app.window()->contentItem());
    }

    // Looks by name in two trees. findChild follows QObject parents, which also reaches things
    // that are not items, such as actions and the alert; the walk over visual children then
    // catches delegates that have a parent item but no QObject parent under the window. The result
    // is null when nothing has the name, or when the first visual match is not a `T`, so a caller
    // unsure of the item must check before using it.
    template <class T = QObject> T *find(const char *name) const {
        if (auto *found = app.window()->findChild<T *>(QString::fromLatin1(name)))
            return found;
        // The first item with the name decides: a failed cast returns null and does not go on to a
        // later item of the same name.
        for (QQuickItem *item : items())
            if (item->objectName() == QLatin1String(name))
                return qobject_cast<T *>(item);
        return nullptr;
    }

    // Scans `folder` through the chooser and waits for the result.
    void scan(const std::string &folder) {
        // The chooser's answer has to be in place before chooseFolder(), which asks for it during
        // the call.
        services.nextFolder = folder;
        store().chooseFolder();
        // This works because isScanning() is already true when chooseFolder() returns; otherwise
        // the wait could end before the scan began. A failed ASSERT leaves only this helper, not
        // the test that called it, so the test's own checks still run afterwards.
        ASSERT_TRUE(waitUntil([&] { return !store().isScanning(); }));
    }

    // Files of 1..n blocks of 4096 bytes, so the list has a known order: big-<n> first.
    void makeFiles(int n, const char *stem = "file") {
        // Sizes are all different, so the order by size is the reverse of the numbers. With n = 3
        // the files hold 4096, 8192 and 12288 bytes, and row 0 is file-3.bin. Tests that select
        // row 0 and then expect a name rely on this.
        for (int i = 1; i <= n; ++i)
            tree.file(std::string(stem) + TestSupport::numbered("-", i) + ".bin",
                      static_cast<std::size_t>(i) * 4096);
    }

    // Sends a mouse click to the window at the item's centre, not to the item itself, so whatever
    // lies on top at that point receives it. Call settle() first when the layout may still be
    // changing. A null item fails the test but returns only from this helper.
    void click(QQuickItem *item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(app.window(), Qt::LeftButton, {}, TestSupport::centreOf(item));
    }

    // Lets the window come to rest before its texts, sizes and visibility are read; a change made
    // in a store may otherwise not have reached the items yet.
    void settle() { ASSERT_TRUE(TestSupport::settled(app.window())); }

    ScanStore &store() { return app.screens().scanStore(); }
    ShellStore &shell() { return app.screens().shell(); }

    TempTree tree;
    FakeDesktopServices services;
    // Runs on the walk's thread before this computer's walk: a test's own reports and gates.
    std::function<void(const FileScanner::Progress &)> beforeWalk;
    // The scanner handed to the window wraps the real one, so a test can add reports or hold the
    // walk while the result still comes from the files on disk. The lambda looks at `beforeWalk`
    // when a walk starts and not when the window is built, which lets a test set it later, as long
    // as it does so before chooseFolder().
    MoravikApp app{Services{services, HomeStore::systemScanner(),
                            [this](const std::string &root, const FileScanner::Progress &progress,
                                   std::stop_token stop) {
                                // Most tests leave the hook empty, and calling an empty
                                // std::function would throw on the walk's thread.
                                if (beforeWalk)
                                    beforeWalk(progress);
                                return ScanStore::systemScanner()(root, progress, std::move(stop));
                            },
                            JunkStore::systemScanner()}};
};

TEST_F(WindowTest, StartsOnTheHomeScreenWithAnalyseDisabled) {
    EXPECT_EQ(shell().mode(), ShellStore::Mode::Home);
    // The home screen is not a fixed part of the window: a loader holds it, so the check goes
    // through the loader's `item` property to the object it has made.
    EXPECT_EQ(find("transientScreen")->property("item").value<QObject *>()->objectName(),
              QStringLiteral("homeScreen"));
    EXPECT_TRUE(find("chooseFolderAction")->property("enabled").toBool());
    EXPECT_FALSE(find("startAction")->property("enabled").toBool());
    EXPECT_GE(app.window()->minimumWidth(), 980);
    EXPECT_GE(app.window()->minimumHeight(), 650);
}

// Checks the menu action and the header button together, since both must follow the same state:
// disabled during the scan, enabled once a result stands. Choosing another folder stays possible
// throughout.
TEST_F(WindowTest, AnalyseIsEnabledOnlyWithAFolderAndNoScan) {
    makeFiles(3);
    auto *action = find("startAction");
    auto *header = find("headerStart");
    services.nextFolder = tree.root();
    store().chooseFolder(); // the scan has started; its result cannot arrive before the loop runs
    EXPECT_TRUE(store().isScanning());
    EXPECT_FALSE(action->property("enabled").toBool());
    EXPECT_FALSE(header->property("enabled").toBool());
    EXPECT_TRUE(find("chooseFolderAction")->property("enabled").toBool());
    ASSERT_TRUE(waitUntil([&] { return !store().isScanning(); }));
    EXPECT_TRUE(action->property("enabled").toBool());
    EXPECT_TRUE(header->property("enabled").toBool());
}

// The shortcut must act on the window whatever screen is up. No folder is set in the fake, so the
// chooser counts as cancelled and no scan starts that could switch the screen.
TEST_F(WindowTest, ControlOOpensTheChooserFromAnyScreenWithoutSwitching) {
    for (const auto mode : {ShellStore::Mode::Home, ShellStore::Mode::Junk}) {
        shell().setMode(mode);
        settle();
        // The fake keeps the titles from the earlier round of the loop, so the check compares with
        // the count just before the key press and not with a fixed number.
        const auto before = services.chooserTitles.size();
        QTest::keyClick(app.window(), Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(services.chooserTitles.size(), before + 1);
        EXPECT_EQ(shell().mode(), mode);
    }
}

TEST_F(WindowTest, ControlShiftOOpensAnAnalysisWhoseForeignFilesCannotBeActedOn) {
    const std::string exported = tree.path("servidor.json");
    FILE *file = std::fopen(exported.c_str(), "w");
    // A minimal ncdu export: two version numbers, a block about the program, then the root folder
    // as an array whose first element describes the folder and whose others are its entries. The
    // root is a path not expected to exist on this computer, which is what must block the actions
    // on copia.tar.
    std::fputs(R"([1,2,{"progname":"ncdu"},[{"name":"/srv/no-existe-aqui"},
        {"name":"copia.tar","asize":100,"dsize":4096}]])",
               file);
    std::fclose(file);
    services.nextFile = exported;
    settle();
    QTest::keyClick(app.window(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    // Both conditions are needed: the import must have been accepted and its loading must have
    // ended before rows can be selected.
    ASSERT_TRUE(waitUntil([&] { return store().isImported() && !store().isScanning(); }));
    EXPECT_EQ(shell().mode(), ShellStore::Mode::Space);
    settle();
    EXPECT_TRUE(find<QQuickItem>("dashboard")->isVisible());
    EXPECT_EQ(text(find("subtitle")),
              QStringLiteral("/srv/no-existe-aqui \u00b7 an\u00e1lisis importado"));
    store().select(0);
    // The reason for blocking comes in stages: it can be empty, then a provisional text starting
    // with "Comprobando" while the file is looked for, then the final one. Only the final text is
    // stable enough to compare with the tip.
    ASSERT_TRUE(waitUntil([&] {
        return !store().selectedActionsBlocked().isEmpty() &&
               !store().selectedActionsBlocked().startsWith(QStringLiteral("Comprobando"));
    }));
    settle();
    EXPECT_FALSE(find("reveal")->property("enabled").toBool());
    EXPECT_FALSE(find("trash")->property("enabled").toBool());
    EXPECT_EQ(text(find("actionsBlockedTip")), store().selectedActionsBlocked());
}

TEST_F(WindowTest, WelcomePanelUntilAFolderIsChosen) {
    makeFiles(2);
    shell().setMode(ShellStore::Mode::Space);
    settle();
    EXPECT_TRUE(find<QQuickItem>("welcome")->isVisible());
    EXPECT_FALSE(find<QQuickItem>("dashboard")->isVisible());
    EXPECT_EQ(text(find("subtitle")), QStringLiteral("Elige una carpeta para empezar"));

    // No folder is set in the fake, so both choosers end without an answer. The two clicks show
    // that the panel's button and the header's button each open one.
    click(find<QQuickItem>("welcomeChooseFolder"));
    click(find<QQuickItem>("headerChooseFolder"));
    EXPECT_EQ(services.chooserTitles.size(), 2u); // nothing chosen yet: still welcome
    EXPECT_TRUE(find<QQuickItem>("welcome")->isVisible());

    scan(tree.root());
    EXPECT_FALSE(find<QQuickItem>("welcome")->isVisible());
    EXPECT_TRUE(find<QQuickItem>("dashboard")->isVisible());
    EXPECT_EQ(text(find("subtitle")), QString::fromStdString(tree.root()));
    EXPECT_EQ(text(find("status")),
              QStringLiteral("Análisis completado · 0\u00a0elementos no accesibles"));
}

TEST_F(WindowTest, MetricCardsSumEveryFileWhateverTheFilter) {
    // The cards share the same inner layout, so the text is found by the name "value" inside the
    // given card; a search of the whole window would find the first card's value every time.
    const auto value = [&](const char *card) {
        return text(find<QQuickItem>(card)->findChild<QQuickItem *>(QStringLiteral("value")));
    };
    makeFiles(1200);
    shell().setMode(ShellStore::Mode::Space);
    settle();
    EXPECT_EQ(value("metricSize"), Formatters::size(0));
    EXPECT_EQ(value("metricCount"), QStringLiteral("0"));
    EXPECT_EQ(value("metricLargest"), QStringLiteral("—"));
    // While the scan runs the store holds no files yet: the cards are looked at on each progress
    // report (every 250 files, before the final count comes with the result), as it comes,
    // however fast the machine.
    std::vector<std::vector<QString>> whileScanning;
    // The slot runs during the signal, so it reads the cards at the very moment of a report. The
    // condition on the count leaves out the last one, where 1200 arrives along with the result and
    // the cards may rightly change.
    const auto progress = QObject::connect(&store(), &ScanStore::scannedCountChanged, [&] {
        if (store().isScanning() && store().scannedCount() < 1200)
            whileScanning.push_back(
                {value("metricSize"), value("metricCount"), value("metricLargest")});
    });
    services.nextFolder = tree.root();
    store().chooseFolder();
    ASSERT_TRUE(waitUntil([&] { return !store().isScanning(); }));
    // The slot refers to `whileScanning`, a local of this test, and the store lives longer than
    // the test body, so the connection is cut before later signals could reach it.
    QObject::disconnect(progress);
    // Without a single report seen, the loop below would check nothing and still pass.
    ASSERT_FALSE(whileScanning.empty());
    for (const auto &seen : whileScanning)
        EXPECT_EQ(seen, (std::vector<QString>{Formatters::size(0), QStringLiteral("0"),
                                              QStringLiteral("—")}));
    settle();
    EXPECT_EQ(value("metricCount"), Formatters::count(1200));
    EXPECT_EQ(value("metricSize"), Formatters::size(store().totalSize()));
    EXPECT_EQ(value("metricLargest"), Formatters::size(1200 * 4096));
    // The full name with its extension matches one file: file-10.bin and file-1200.bin do not
    // contain "file-1.bin". The badge drops to 1 while the cards keep the totals of all 1200.
    store().setSearch(QStringLiteral("file-1.bin"));
    settle();
    EXPECT_EQ(value("metricCount"), Formatters::count(1200));
    EXPECT_EQ(text(find("badge")), QStringLiteral("1"));
}

TEST_F(WindowTest, TheStatusFollowsALongScansCountAndEndsOnItsResult) {
    makeFiles(3);
    shell().setMode(ShellStore::Mode::Space);
    settle();
    // Reports come in bursts, as from a walk, far faster than a text can be read; the walk is
    // held after each burst.
    TestSupport::Gate halfway, end;
    // Declared after the gates and so destroyed before them, while they still exist. The order
    // matters when a failed ASSERT leaves the test early with the walk still held.
    const TestSupport::OpensAtTheEnd opened(halfway, end);
    // Each burst has 40 reports, 250 to 10000 and then 10250 to 20000, sent without a pause. The
    // counts are made up and far above the three real files, so they cannot be mistaken for the
    // result's count.
    beforeWalk = [&](const FileScanner::Progress &progress) {
        for (std::int64_t found = 250; found <= 10000; found += 250)
            progress(found);
        halfway.pass();
        for (std::int64_t found = 10250; found <= 20000; found += 250)
            progress(found);
        end.pass();
    };
    const auto status = [&] { return text(find("status")); };
    services.nextFolder = tree.root();
    store().chooseFolder();

    // Held: the text reaches the last count reported, and moves on with the next burst.
    ASSERT_TRUE(waitUntil([&] { return status() == SpaceMapTexts::status(true, 10000, 0); }));
    // Opened only after the first total was seen on screen. Opening it earlier would let the
    // second burst overtake 10000, which might then never be shown.
    halfway.open();
    ASSERT_TRUE(waitUntil([&] { return status() == SpaceMapTexts::status(true, 20000, 0); }));
    EXPECT_TRUE(store().isScanning());

    end.open();
    ASSERT_TRUE(waitUntil([&] { return !store().isScanning(); }));
    settle();
    EXPECT_EQ(status(), QStringLiteral("Análisis completado · 0\u00a0elementos no accesibles"));
    // The card shows 3, the files really found, and not the 20000 reported on the way: the result
    // replaces the running count.
    EXPECT_EQ(
        text(find<QQuickItem>("metricCount")->findChild<QQuickItem *>(QStringLiteral("value"))),
        Formatters::count(3));
}

// A result reaches the window in two turns of the event loop: the list with its count, then the
// bubbles with the end of the scan. Held between them, the window shows one result at a time:
// the rows and the badge agree, the bubbles are the rows' result or not there yet, the scan is
// said to run until the last step, and a scan started meanwhile makes the held step do nothing.
TEST_F(WindowTest, AResultHandedOverInStepsNeverShowsPartsOfTwoResults) {
    std::deque<std::function<void()>> held;
    // Replaces the way the store defers work to a later turn of the event loop: steps are queued
    // here and run only when the test says so. That freezes the window between the list and the
    // bubbles for as long as the checks need.
    store().setNextTurn([&](std::function<void()> step) { held.push_back(std::move(step)); });
    // The step is taken off the queue before it runs, so anything it queues in turn is what `held`
    // contains afterwards. The checks for an empty queue rely on this to show that no further step
    // follows.
    const auto runHeld = [&] {
        ASSERT_FALSE(held.empty());
        const std::function<void()> step = std::move(held.front());
        held.pop_front();
        step();
    };
    // The second and third scans wait at a gate, so that what the window shows while they run is
    // seen before their result comes.
    TestSupport::Gate second, third;
    TestSupport::Gate *gate = nullptr; // set before each scan starts
    // The hook keeps a reference to the pointer, not its value, so each scan uses the gate chosen
    // just before it. The first scan finds null and runs freely; the other two wait in pass()
    // before their walk starts.
    beforeWalk = [&gate](const FileScanner::Progress &) {
        if (gate)
            gate->pass();
    };
    const TestSupport::OpensAtTheEnd opened(second, third);
    // The two folders differ in prefix and in count, 3 against 5, so a mixture of results shows up
    // either as a wrong name or as a wrong number.
    TempTree older, newer;
    for (int i = 1; i <= 3; ++i)
        older.file(TestSupport::numbered("old-", i) + ".bin", static_cast<std::size_t>(i) * 4096);
    for (int i = 1; i <= 5; ++i)
        newer.file(TestSupport::numbered("new-", i) + ".bin", static_cast<std::size_t>(i) * 4096);
    shell().setMode(ShellStore::Mode::Space);
    settle();

    auto *list = find<QQuickItem>("rows");
    auto *bubbles = find<QQuickItem>("bubbles");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(bubbles, nullptr);
    // Keeps only items that have a `filteredIndex`, which leaves out other children such as a
    // list's highlight. As the names go into a set, one file shown twice leaves the set smaller
    // than the expected count and fails the check.
    const auto names = [](const std::vector<QQuickItem *> &delegates) {
        std::set<QString> out;
        for (QQuickItem *d : delegates)
            if (d->property("filteredIndex").isValid())
                out.insert(d->property("name").toString());
        return out;
    };
    // Reads the rows the list has actually built, not its model. At most five files are involved
    // here, so they are expected to be built together; a longer list would build only those near
    // the view.
    const auto rowNames = [&] {
        const QList<QQuickItem *> made =
            list->property("contentItem").value<QQuickItem *>()->childItems();
        return names(std::vector<QQuickItem *>(made.begin(), made.end()));
    };
    // itemAt() belongs to the QML type, so it is called by name through the meta-object. It can
    // return null for an index whose item is not made yet, and such a bubble then counts as
    // missing.
    const auto bubbleNames = [&] {
        std::vector<QQuickItem *> made;
        for (int i = 0; i < bubbles->property("count").toInt(); ++i) {
            QQuickItem *b = nullptr;
            QMetaObject::invokeMethod(bubbles, "itemAt", Q_RETURN_ARG(QQuickItem *, b),
                                      Q_ARG(int, i));
            if (b)
                made.push_back(b);
        }
        return names(made);
    };
    // An empty prefix with a count of 0 stands for "nothing shown": the set must be empty, and
    // all_of is true for an empty range.
    const auto prefixed = [](const std::set<QString> &shown, const char *prefix, int count) {
        return static_cast<int>(shown.size()) == count &&
               std::all_of(shown.begin(), shown.end(), [&](const QString &name) {
                   return name.startsWith(QLatin1String(prefix));
               });
    };
    // What the window shows at every step: `rows` rows of `prefix`, the badge saying so, and
    // `shownBubbles` bubbles, of the same result.
    const auto expectShown = [&](const char *prefix, int rows, int shownBubbles, bool scanning,
                                 const char *when) {
        settle();
        EXPECT_TRUE(prefixed(rowNames(), prefix, rows)) << when;
        EXPECT_EQ(list->property("count").toInt(), rows) << when;
        EXPECT_EQ(text(find("badge")), Formatters::count(rows)) << when;
        EXPECT_TRUE(prefixed(bubbleNames(), prefix, shownBubbles)) << when;
        // The placeholder must be visible exactly when there are no bubbles, including the time
        // when the rows have arrived but the bubble step is still held.
        EXPECT_EQ(find<QQuickItem>("placeholder")->isVisible(), shownBubbles == 0) << when;
        EXPECT_EQ(store().isScanning(), scanning) << when;
    };

    services.nextFolder = older.root();
    store().chooseFolder();
    // A queue of one means the list has been handed over and the bubble step is waiting, the point
    // between the two turns that the next check looks at.
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
    expectShown("old-", 3, 0, true, "the list of the first result");
    runHeld();
    expectShown("old-", 3, 3, false, "the first result whole");
    EXPECT_TRUE(held.empty());

    gate = &second;
    services.nextFolder = newer.root();
    store().chooseFolder();
    // The rows of the first result must go as soon as the second scan starts, well before its own
    // rows come; the closed gate keeps the scan in this state while it is checked.
    expectShown("", 0, 0, true, "the second scan running");
    second.open();
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
    expectShown("new-", 5, 0, true, "the list of the second result");
    // A search between the steps filters the list; the bubbles still wait.
    store().setSearch(QStringLiteral("new-") +
                      QString::fromStdString(TestSupport::numbered("", 5)));
    // Only new-5.bin of the five names matches, so rows and badge fall to 1. The bubbles stay at
    // 0, since a search must not bring them in ahead of their step.
    expectShown("new-", 1, 0, true, "the list searched");
    store().setSearch({});
    expectShown("new-", 5, 0, true, "the search cleared");

    // Another scan before the bubbles came: the held steps belong to a result that is gone.
    gate = &third;
    services.nextFolder = older.root();
    store().chooseFolder();
    expectShown("", 0, 0, true, "the third scan running");
    // Runs the bubble step left over from the second result while the third scan is going. If the
    // step did not notice that its result was replaced, five "new-" bubbles would appear beside an
    // empty list, or the scan would be reported as finished.
    runHeld();
    expectShown("", 0, 0, true, "a step of the replaced result");
    EXPECT_TRUE(held.empty());
    third.open();
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
    expectShown("old-", 3, 0, true, "the list of the third result");
    runHeld();
    expectShown("old-", 3, 3, false, "the third result whole");
    EXPECT_EQ(store().scannedCount(), 3);
}

// The window paces the hand-over by its frames; a step still runs, and in the order asked, when
// no frame comes (the window hidden) and when the window is gone.
TEST_F(WindowTest, StepsPacedByFramesRunInOrderWithOrWithoutAFrame) {
    std::vector<int> ran;
    const auto pace = afterTheNextFrame(app.window());
    pace([&] { ran.push_back(1); });
    pace([&] { ran.push_back(2); });
    // Asks for a repaint, since a scene in which nothing changed need not draw another frame. This
    // is the case where the steps can follow a frame.
    app.window()->contentItem()->update();
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));

    app.window()->hide();
    // A hidden window is not expected to draw, so this step must be run by some means other than a
    // frame, or the wait would end without it.
    pace([&] { ran.push_back(3); });
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 3; }));

    auto gone = std::make_unique<QQuickWindow>();
    const auto paceGone = afterTheNextFrame(gone.get());
    paceGone([&] { ran.push_back(4); });
    // The step was accepted while the window lived, and the window goes before the event loop gets
    // a turn. Code that drops waiting steps together with the window, or touches the window
    // afterwards, fails here.
    gone.reset();
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 4; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(WindowTest, BadgeCountsEveryMatchWhileTheListStopsAtRankOneThousand) {
    // Five files beyond the limit: the badge must say 1005 while the list holds 1000 rows.
    makeFiles(1005);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    settle();
    EXPECT_EQ(text(find("badge")), Formatters::count(1005));
    auto *list = find<QQuickItem>("rows");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("count").toInt(), 1000);

    // A list view builds only the rows near its visible part, so the view has to go to the end
    // before the row of rank 1000 exists as an item.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    settle();
    // The last row built is ranked 1000, written without a grouping separator.
    bool sawLast = false;
    // Ranks start at 1, so rank 1000 belongs to the last of the 1000 rows. `sawLast` makes the
    // test fail when that row was never built, as the label check inside the loop would then not
    // have run at all.
    for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems()) {
        if (row->property("rank").toInt() != 1000)
            continue;
        sawLast = true;
        const auto labels = row->findChildren<QQuickItem *>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QQuickItem *label) {
            return text(label) == QStringLiteral("1000");
        }));
    }
    EXPECT_TRUE(sawLast);

    store().setSearch(QStringLiteral("no such name"));
    settle();
    EXPECT_EQ(text(find("badge")), QStringLiteral("0"));
    EXPECT_EQ(list->property("count").toInt(), 0);
    EXPECT_EQ(text(find("placeholderText")), QStringLiteral("No hay archivos que mostrar"));
}

TEST_F(WindowTest, DetailBarForNoSelectionAndForASelection) {
    makeFiles(3);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    settle();
    EXPECT_EQ(text(find("detailName")), QStringLiteral("Selecciona un archivo"));
    EXPECT_FALSE(find<QQuickItem>("reveal")->isVisible());
    EXPECT_FALSE(find<QQuickItem>("trash")->isVisible());

    store().select(0);
    settle();
    EXPECT_EQ(text(find("detailName")), QStringLiteral("file-3.bin"));
    EXPECT_TRUE(find<QQuickItem>("reveal")->isVisible());
    EXPECT_TRUE(find<QQuickItem>("trash")->isVisible());

    click(find<QQuickItem>("reveal"));
    // An ASSERT and not an EXPECT, because the next line reads element 0, which must exist.
    ASSERT_EQ(services.revealed.size(), 1u);
    EXPECT_EQ(services.revealed[0], tree.path("file-3.bin"));

    // Filtered out of the rows, the selection still shows in the bar.
    store().setSearch(QStringLiteral("file-1"));
    settle();
    EXPECT_EQ(text(find("detailName")), QStringLiteral("file-3.bin"));

    // A cancelled confirmation changes nothing; a confirmed move removes the row.
    store().setSearch({});
    click(find<QQuickItem>("trash"));
    // No answer is queued in the fake, so the confirmation counts as declined: it was asked for
    // once, and nothing reached the trash.
    EXPECT_EQ(services.alerts.size(), 1u);
    EXPECT_TRUE(services.trashed.empty());
    services.answers.push_back(true);
    click(find<QQuickItem>("trash"));
    ASSERT_TRUE(waitUntil([&] { return !store().isMoving(); })); // the move runs in the background
    settle();
    EXPECT_EQ(services.trashed, std::vector<std::string>{tree.path("file-3.bin")});
    EXPECT_EQ(text(find("badge")), QStringLiteral("2"));
    EXPECT_EQ(text(find("detailName")), QStringLiteral("Selecciona un archivo"));
}

TEST_F(WindowTest, WhileAMoveWaitsTheWindowSaysSoAndOffersNoSecondMove) {
    makeFiles(2);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    store().select(0);
    settle();
    EXPECT_FALSE(find<QQuickItem>("moveStatus")->isVisible());

    TestSupport::Gate disk;
    const TestSupport::OpensAtTheEnd opened(disk);
    // The fake's move waits at this gate, standing for a disk that does not answer. It is set
    // before the click, since the move can start as soon as the confirmation is answered.
    services.holdMoves = &disk;
    services.answers.push_back(true);
    click(find<QQuickItem>("trash"));
    settle();
    EXPECT_TRUE(store().isMoving());
    EXPECT_TRUE(find<QQuickItem>("moveStatus")->isVisible());
    EXPECT_EQ(text(find("moveStatus")),
              QStringLiteral("Moviendo \u201cfile-2.bin\u201d a la papelera\u2026"));
    EXPECT_FALSE(find<QQuickItem>("trash")->isEnabled());
    // The message changes with time alone: while the gate stays closed, the text must come to say
    // that the disk does not respond. Only that fragment is compared, as the rest is not the point
    // here.
    ASSERT_TRUE(waitUntil([&] { return text(find("moveStatus")).contains(u"no responde"); }));

    disk.open();
    ASSERT_TRUE(waitUntil([&] { return !store().isMoving(); }));
    settle();
    EXPECT_FALSE(find<QQuickItem>("moveStatus")->isVisible());
    EXPECT_EQ(services.trashed, std::vector<std::string>{tree.path("file-2.bin")});
    EXPECT_EQ(text(find("badge")), QStringLiteral("1"));
}

TEST_F(WindowTest, ClickingABubbleSelectsItsFileAndHighlightsTheRow) {
    makeFiles(20);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    settle();
    auto *area = find<QQuickItem>("bubbleArea");
    ASSERT_NE(area, nullptr);
    std::vector<QQuickItem *> bubbles;
    // The area may have children that are not bubbles; `diameter` is a property that tells them
    // apart.
    for (QQuickItem *child : area->childItems())
        if (child->property("diameter").isValid())
            bubbles.push_back(child);
    ASSERT_EQ(bubbles.size(), 14u); // 20 files, 14 bubbles
    EXPECT_FALSE(find<QQuickItem>("placeholder")->isVisible());

    // The last bubble lies on top of the others, so a click at its centre reaches it.
    QQuickItem *last = bubbles.back();
    const int index = last->property("filteredIndex").toInt();
    click(last);
    settle();
    ASSERT_TRUE(store().hasSelection());
    EXPECT_EQ(store().selectedRow(), index);
    EXPECT_EQ(text(find("detailName")), last->property("name").toString());
    auto *list = find<QQuickItem>("rows");
    // Moves the list so that the row is certain to be built. Without it, a row below the visible
    // part would have no item, and `highlighted` would stay false for the wrong reason.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index),
                              Q_ARG(int, 0 /* ListView.Beginning */));
    settle();
    bool highlighted = false;
    for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems())
        if (row->property("filteredIndex").toInt() == index)
            highlighted = row->property("highlighted").toBool();
    EXPECT_TRUE(highlighted);
}

TEST_F(WindowTest, SwitchingScreensKeepsTheSpaceMapAndRenewsTheOthers) {
    makeFiles(5);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    // Search, selection and result are set before leaving, so that the return can show all three
    // were kept. Row 2 of the five matches is file-3.bin.
    store().setSearch(QStringLiteral("file-"));
    store().select(2);
    auto *loader = find("transientScreen");

    shell().setMode(ShellStore::Mode::Junk);
    settle();
    // A QPointer turns null when its object is destroyed, which lets the test see that the loader
    // really dropped the screen and did not just hide it.
    QPointer<QObject> junk = loader->property("item").value<QObject *>();
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->objectName(), QStringLiteral("junkScreen"));
    EXPECT_FALSE(find<QQuickItem>("spaceScreen")->isVisible());

    shell().setMode(ShellStore::Mode::Space);
    settle();
    EXPECT_TRUE(junk.isNull()); // dropped with the screen switch
    EXPECT_TRUE(find<QQuickItem>("spaceScreen")->isVisible());
    EXPECT_EQ(text(find("badge")), QStringLiteral("5"));
    EXPECT_EQ(text(find("search")), QStringLiteral("file-"));
    EXPECT_EQ(store().selectedRow(), 2);

    shell().setMode(ShellStore::Mode::Junk);
    settle();
    EXPECT_NE(loader->property("item").value<QObject *>(), nullptr);
    EXPECT_TRUE(junk.isNull()); // a new junk screen, not the old one
}

TEST_F(WindowTest, SidebarStaysBetween180And230PointsAndCategoriesDoNotSwitchScreens) {
    auto *sidebar = find<QQuickItem>("sidebar");
    ASSERT_NE(sidebar, nullptr);
    // From the window's least width to one far wider than needed, so that both limits of the
    // sidebar's width are put to the test.
    for (const int width : {980, 1280, 2400}) {
        app.window()->resize(width, 700);
        settle();
        EXPECT_GE(sidebar->width(), 180) << width;
        EXPECT_LE(sidebar->width(), 230) << width;
    }
    click(find<QQuickItem>("category2")); // Imágenes
    settle();
    EXPECT_EQ(store().category(), FileCategory::images);
    EXPECT_EQ(shell().mode(), ShellStore::Mode::Home);
    click(find<QQuickItem>("modeSpace"));
    EXPECT_EQ(shell().mode(), ShellStore::Mode::Space);
    EXPECT_EQ(store().category(), FileCategory::images);
}

TEST_F(WindowTest, TheDividerKeepsTheListAtLeast360AndTheBubbleMapAtLeast430) {
    makeFiles(3);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    app.window()->resize(1400, 800);
    settle();
    auto *list = find<QQuickItem>("fileList");
    auto *bubbles = find<QQuickItem>("bubbleMap");
    auto *divider = find<QQuickItem>("divider");
    EXPECT_DOUBLE_EQ(list->width(), 430); // the ideal width to start
    // Drags in ten steps, as a hand would, so that the divider sees movement between press and
    // release. The start is worked out anew on each call because the previous drag moved the
    // divider. Multiplying before dividing keeps whole points: with dx = -300 the first step is at
    // -30 and the last at -300.
    const auto drag = [&](int dx) {
        const QPoint from =
            divider->mapToScene(QPointF(divider->width() / 2, divider->height() / 2)).toPoint();
        QTest::mousePress(app.window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(app.window(), from + QPoint(dx * step / 10, 0));
        QTest::mouseRelease(app.window(), Qt::LeftButton, {}, from + QPoint(dx, 0));
        settle();
    };
    // From 430, a drag of 300 to the left would leave 130, so the list must stop at its minimum of
    // 360.
    drag(-300);
    EXPECT_DOUBLE_EQ(list->width(), 360);
    // 2000 points reach beyond the 1400-point window, so the limit on the bubble map's side
    // decides, and the list takes what remains.
    drag(2000);
    EXPECT_DOUBLE_EQ(bubbles->width(), 430);
    EXPECT_GT(list->width(), 430);
    // A window too narrow for both minimums: the bubble map gives way, nothing is cut off.
    app.window()->resize(980, 650);
    settle();
    EXPECT_GE(list->width(), 360);
    // Compares the map's right edge in window coordinates, since its width alone would not show
    // whether it was pushed out of the window.
    EXPECT_LE(bubbles->mapToScene(QPointF(bubbles->width(), 0)).x(), app.window()->width());
}

TEST_F(WindowTest, ArrowsMoveTheSelectionAndControlFFocusesTheSearch) {
    makeFiles(4);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    settle();
    EXPECT_FALSE(store().namesFolded());
    auto *list = find<QQuickItem>("rows");
    list->forceActiveFocus();
    QTest::keyClick(app.window(), Qt::Key_Down);
    // Nothing is selected at first, so the first Down selects row 0 and does not skip to row 1;
    // two more reach row 2, and Up goes back to 1.
    EXPECT_EQ(store().selectedRow(), 0);
    QTest::keyClick(app.window(), Qt::Key_Down);
    QTest::keyClick(app.window(), Qt::Key_Down);
    EXPECT_EQ(store().selectedRow(), 2);
    QTest::keyClick(app.window(), Qt::Key_Up);
    EXPECT_EQ(store().selectedRow(), 1);

    QTest::keyClick(app.window(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(find<QQuickItem>("search")->hasActiveFocus());
    // The search's index is made as the field takes the focus, before the first letter.
    EXPECT_TRUE(waitUntil([&] { return store().namesFolded(); }));
    for (const char key : std::string("file-4"))
        QTest::keyClick(app.window(), key);
    EXPECT_EQ(store().search(), QStringLiteral("file-4"));
}

// Enter, the keypad's Enter and Space each press the control the keyboard is on.
TEST_F(WindowTest, EnterAndSpacePressEveryButtonSidebarItemAndBubble) {
    makeFiles(4);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    store().select(0);
    settle();
    // Found anew each time: the map makes its bubbles again when the selection changes.
    const auto bubble = [&]() -> QQuickItem * {
        for (QQuickItem *item : items())
            if (item->property("diameter").isValid() &&
                item->property("filteredIndex").toInt() == 2)
                return item;
        return nullptr;
    };
    // One control under test: `control` finds it, `before` puts the window into a state where
    // pressing it has a visible effect, and `pressed` tells whether that effect came. They are
    // functions because the loop needs them anew for each key, after items may have been replaced.
    struct Case {
        std::function<QQuickItem *()> control;
        std::function<void()> before;
        std::function<bool()> pressed;
        const char *what;
    };
    const std::vector<Case> cases{
        {[&] { return find<QQuickItem>("modeJunk"); },
         [&] { shell().setMode(ShellStore::Mode::Home); },
         [&] { return shell().mode() == ShellStore::Mode::Junk; }, "a screen button"},
        {[&] { return find<QQuickItem>("category1"); },
         [&] { store().setCategory(FileCategory::all); },
         [&] { return store().category() != FileCategory::all; }, "a category"},
        {[&] { return find<QQuickItem>("headerChooseFolder"); },
         [&] {
             services.chooserTitles.clear();
             services.nextFolder.reset(); // cancelled: the result stays
         },
         [&] { return services.chooserTitles.size() == 1; }, "Elegir carpeta"},
        {[&] { return find<QQuickItem>("reveal"); },
         [&] {
             store().select(0);
             services.revealed.clear();
         },
         [&] { return services.revealed.size() == 1; }, "Mostrar"},
        {bubble,
         [&] {
             // The category case earlier in the same round leaves a filter on, which could remove
             // row 2. It is lifted first, and row 0 is selected so that a press on the bubble
             // makes a difference.
             store().setCategory(FileCategory::all);
             store().select(0);
         },
         [&] { return store().selectedRow() == 2; }, "a bubble"},
    };
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        for (const Case &c : cases) {
            // The first case ends on the junk screen, so every case starts again from the space
            // map. `before` comes after this and may choose another screen, as the first case
            // does.
            shell().setMode(ShellStore::Mode::Space);
            c.before();
            settle();
            QQuickItem *control = c.control();
            ASSERT_NE(control, nullptr) << c.what;
            control->forceActiveFocus(Qt::TabFocusReason);
            // The effect must not be there before the key, or the check after it would pass on
            // something left from an earlier round.
            ASSERT_FALSE(c.pressed()) << c.what;
            QTest::keyClick(app.window(), key);
            EXPECT_TRUE(waitUntil([&] { return c.pressed(); }, 5000))
                << c.what << " with key " << QKeySequence(key).toString().toStdString();
        }
    }
}

TEST_F(WindowTest, PageKeysHomeAndEndMoveThroughTheLargestFiles) {
    makeFiles(60);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    settle();
    auto *list = find<QQuickItem>("rows");
    ASSERT_NE(list, nullptr);
    list->forceActiveFocus(Qt::TabFocusReason);
    // The selected row is on screen, inside the list.
    const auto selectedRowShows = [&] {
        // True only when the selected row is built and lies wholly within the list. Bubbles also
        // carry a `filteredIndex`, hence the extra demand for a `rank`. A selected row that was
        // scrolled away and has no item gives false.
        settle();
        for (QQuickItem *item : items()) {
            if (item->property("rank").isValid() && item->isVisible() &&
                item->property("filteredIndex").toInt() == store().selectedRow()) {
                // The row's rectangle is converted to the list's own coordinates, where 0 to
                // height() is the visible part; the row's position within the scrolled content
                // would not tell.
                const QRectF row =
                    item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
                return row.top() >= 0 && row.bottom() <= list->height();
            }
        }
        return false;
    };
    QTest::keyClick(app.window(), Qt::Key_End);
    EXPECT_EQ(store().selectedRow(), 59);
    EXPECT_TRUE(selectedRowShows());
    QTest::keyClick(app.window(), Qt::Key_Home);
    EXPECT_EQ(store().selectedRow(), 0);
    EXPECT_TRUE(selectedRowShows());

    QTest::keyClick(app.window(), Qt::Key_PageDown);
    // Starting from row 0, the row reached is also the length of a page. It depends on the size of
    // window and rows, so the test allows a range and reuses the measured value.
    const int page = store().selectedRow();
    EXPECT_GT(page, 3) << "a page is the rows that fit";
    EXPECT_LT(page, 30);
    EXPECT_TRUE(selectedRowShows());
    QTest::keyClick(app.window(), Qt::Key_PageDown);
    // The bound of 30 above makes this exact: a page of at most 29 rows ends at 58 after two
    // presses, short of the last row, 59, so the stop at the end cannot interfere.
    EXPECT_EQ(store().selectedRow(), 2 * page);
    EXPECT_TRUE(selectedRowShows());
    QTest::keyClick(app.window(), Qt::Key_PageUp);
    EXPECT_EQ(store().selectedRow(), page);
    QTest::keyClick(app.window(), Qt::Key_PageUp);
    // One press goes from `page` to 0, and this second one has nowhere to go: the selection must
    // stay at 0 and not turn negative or wrap round.
    QTest::keyClick(app.window(), Qt::Key_PageUp);
    EXPECT_EQ(store().selectedRow(), 0) << "PageUp stops at the first row";
    QTest::keyClick(app.window(), Qt::Key_End);
    QTest::keyClick(app.window(), Qt::Key_PageDown);
    EXPECT_EQ(store().selectedRow(), 59) << "PageDown stops at the last row";
    EXPECT_TRUE(list->hasActiveFocus());
}

TEST_F(WindowTest, TheKeyboardGoesOnToTheListAfterTheWelcomeButton) {
    makeFiles(3);
    shell().setMode(ShellStore::Mode::Space);
    settle();
    auto *button = find<QQuickItem>("welcomeChooseFolder");
    ASSERT_NE(button, nullptr);
    button->forceActiveFocus(Qt::TabFocusReason);
    services.nextFolder.reset(); // cancelled: the keyboard stays on the button
    QTest::keyClick(app.window(), Qt::Key_Return);
    EXPECT_EQ(services.chooserTitles.size(), 1u);
    EXPECT_TRUE(button->hasActiveFocus());

    services.nextFolder = tree.root();
    QTest::keyClick(app.window(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !store().isScanning(); }));
    // The button that had the keyboard goes away with the welcome panel. The focus must land on
    // the list, or the arrow key below would reach nothing.
    EXPECT_TRUE(find<QQuickItem>("rows")->hasActiveFocus());
    QTest::keyClick(app.window(), Qt::Key_Down);
    EXPECT_EQ(store().selectedRow(), 0);
}

// The search field's own menu, by the right button and by the keyboard: every entry in Spanish,
// each available only when it can act, and what it does reaches the search.
TEST_F(WindowTest, TheSearchFieldsMenuCutsCopiesAndPastes) {
    makeFiles(3);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    settle();
    auto *search = find<QQuickItem>("search");
    auto *menu = find("searchMenu");
    ASSERT_TRUE(search && menu);
    search->forceActiveFocus(Qt::TabFocusReason);
    for (const char key : std::string("file-2"))
        QTest::keyClick(app.window(), key);
    ASSERT_EQ(store().search(), QStringLiteral("file-2"));

    const auto entry = [&](const char *name) { return find(name); };
    // Finds the entry by the action it carries and clicks it as a user would, instead of
    // triggering the action directly. An entry not on show fails the test without ending it, so
    // the waits that follow still run.
    const auto choose = [&](const char *name) {
        for (QQuickItem *item : items())
            if (item->inherits("QQuickMenuItem") && item->isVisible() &&
                item->property("action").value<QObject *>() == entry(name)) {
                click(item);
                return;
            }
        ADD_FAILURE() << name << " is not in the open menu";
    };
    // Three ways in: 0 is the right button, 1 the Menu key, and anything else Shift+F10. It
    // returns only when the menu has opened and settled, because a click during the opening could
    // miss its entry.
    const auto open = [&](int how) {
        if (how == 0)
            QTest::mouseClick(app.window(), Qt::RightButton, {}, TestSupport::centreOf(search));
        else if (how == 1)
            QTest::keyClick(app.window(), Qt::Key_Menu);
        else
            QTest::keyClick(app.window(), Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        settle();
    };

    open(0);
    const std::vector<std::pair<const char *, const char *>> texts{
        {"editUndo", "Deshacer"},
        {"editRedo", "Rehacer"},
        {"editCut", "Cortar"},
        {"editCopy", "Copiar"},
        {"editPaste", "Pegar"},
        {"editDelete", "Borrar"},
        {"editSelectAll", "Seleccionar todo"}};
    for (const auto &[name, spanish] : texts)
        EXPECT_EQ(text(entry(name)), QString::fromUtf8(spanish));
    // Typing leaves text but no selection, so copying has nothing to act on, while undo can
    // already take back the letters.
    EXPECT_FALSE(entry("editCopy")->property("enabled").toBool()) << "nothing is selected";
    EXPECT_TRUE(entry("editUndo")->property("enabled").toBool());
    choose("editSelectAll");
    // Waits until the menu is gone entirely; a menu still closing could take the next click or key
    // meant for the field.
    ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
    EXPECT_EQ(search->property("selectedText").toString(), QStringLiteral("file-2"));

    open(1);
    // The selection made through the menu must survive both its closing and this second opening,
    // or copying and cutting would be unavailable.
    EXPECT_TRUE(entry("editCopy")->property("enabled").toBool());
    choose("editCut");
    ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
    EXPECT_EQ(store().search(), QString());
    EXPECT_TRUE(search->hasActiveFocus());

    open(2);
    // The cut has just put "file-2" on the clipboard, so pasting can act. The text it brings back
    // narrows the three files to one.
    EXPECT_TRUE(entry("editPaste")->property("enabled").toBool());
    choose("editPaste");
    ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
    EXPECT_EQ(store().search(), QStringLiteral("file-2"));
    EXPECT_EQ(store().filteredCount(), 1);
}

TEST_F(WindowTest, TabReachesEveryKindOfControl) {
    makeFiles(4);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    store().select(0);
    settle();
    find<QQuickItem>("modeHome")->forceActiveFocus();
    std::set<QString> reached;
    bool reachedBubble = false;
    // 80 presses are meant to be more than one full round. Names are recorded only after a Tab, so
    // "modeHome", where the focus starts, is found only if the focus comes back to it.
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(app.window(), Qt::Key_Tab);
        QQuickItem *focus = app.window()->activeFocusItem();
        ASSERT_NE(focus, nullptr);
        // The focus may sit on an unnamed part inside a control, so the nearest ancestor with a
        // name stands for it. An item with no named ancestor adds nothing.
        for (QQuickItem *item = focus; item; item = item->parentItem()) {
            if (!item->objectName().isEmpty()) {
                reached.insert(item->objectName());
                break;
            }
        }
        // Bubbles are recognised by their `diameter` on the focused item itself, since the loop
        // above records only object names.
        reachedBubble |= focus->property("diameter").isValid();
    }
    for (const char *name :
         {"modeHome", "modeSpace", "modeJunk", "category0", "category5", "headerChooseFolder",
          "headerStart", "search", "rows", "reveal", "trash"})
        EXPECT_TRUE(reached.count(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(reachedBubble);
}

TEST_F(WindowTest, EveryVisibleControlHasAnAccessibleName) {
    makeFiles(3);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    store().select(0);
    settle();
    int controls = 0;
    for (QQuickItem *item : items()) {
        if (!item->isVisible() ||
            !(item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextField")))
            continue;
        if (item->inherits("QQuickMenuBarItem") || item->inherits("QQuickMenuItem"))
            continue; // Qt names its own menu entries after their text
        ++controls;
        // What a screen reader is told: the Accessible attached name (the offscreen platform has
        // no accessibility bridge to ask).
        QQmlExpression name(qmlContext(item), item, QStringLiteral("Accessible.name"));
        // An expression that fails to evaluate gives an empty string too, so a control with no
        // accessible name at all is reported like one whose name is empty.
        EXPECT_FALSE(name.evaluate().toString().isEmpty())
            << item->metaObject()->className() << " " << item->objectName().toStdString() << " "
            << text(item).toStdString();
    }
    // Guards against a pass with nothing checked, as would happen if the class names used above
    // stopped matching the controls.
    EXPECT_GT(controls, 15);
}

// The three ways of dismissing the alert all clear the message.
enum class Dismissal { acceptButton, returnKey, escapeKey };

// WindowTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ErrorAlertTest : public WindowTest, public ::testing::WithParamInterface<Dismissal> {};

TEST_P(ErrorAlertTest, ShowsTheTextVerbatimAndClearsItWhenDismissed) {
    makeFiles(2);
    shell().setMode(ShellStore::Mode::Space);
    scan(tree.root());
    store().select(0);
    // Markup and a key-like text must come out as written.
    const QString message = QStringLiteral("<b>Error</b> al mover “file-2.bin”: %1 & más");
    // The failure is tied to the path of file-2.bin, the larger of the two files and so the one at
    // row 0. The confirmation must be answered with yes, or the move would not be tried and no
    // error would come.
    services.failures[tree.path("file-2.bin")] = message;
    services.answers.push_back(true);
    store().moveSelectedToTrash();
    settle();
    auto *alert = find("errorAlert");
    ASSERT_NE(alert, nullptr);
    // Waits for the alert to be fully open, so that the key or click below goes to it and not to
    // the window behind.
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(),
              QStringLiteral("No se pudo completar la acción"));
    EXPECT_EQ(text(find("errorText")), message);
    EXPECT_EQ(text(find("errorAccept")), QStringLiteral("Aceptar"));

    switch (GetParam()) {
    case Dismissal::acceptButton:
        click(find<QQuickItem>("errorAccept"));
        break;
    case Dismissal::returnKey:
        QTest::keyClick(app.window(), Qt::Key_Return);
        break;
    case Dismissal::escapeKey:
        QTest::keyClick(app.window(), Qt::Key_Escape);
        break;
    }
    // The message is checked only after the alert has gone from view, since closing may take some
    // turns of the event loop.
    ASSERT_TRUE(waitUntil([&] { return !alert->property("visible").toBool(); }));
    EXPECT_TRUE(store().errorMessage().isEmpty());
    EXPECT_TRUE(store().hasSelection()); // the file stays, selected
}

INSTANTIATE_TEST_SUITE_P(Ways, ErrorAlertTest,
                         ::testing::Values(Dismissal::acceptButton, Dismissal::returnKey,
                                           Dismissal::escapeKey));

TEST(ScreenStores, AStoreGoesWithItsScreen) {
    auto *screen = new QObject;
    QPointer<QObject> store = ScreenStores::adopt(screen, new QObject);
    EXPECT_EQ(store->parent(), screen);
    // With C++ ownership the QML engine's garbage collector leaves the store alone, and its life
    // depends only on its parent. The deletion below shows that the screen, as parent, takes the
    // store with it.
    EXPECT_EQ(QQmlEngine::objectOwnership(store), QQmlEngine::CppOwnership);
    delete screen;
    EXPECT_TRUE(store.isNull());
}

TEST(BubbleLayoutModelTest, FramesFollowTheAreaAndTheSource) {
    TempTree tree;
    for (int i = 1; i <= 20; ++i)
        tree.file(TestSupport::numbered("f", i), static_cast<std::size_t>(i) * 4096);
    FakeDesktopServices services;
    // Declared before the model that takes its bubbles as a source, and so destroyed after it.
    ScanStore store(services, ScanStore::systemScanner());
    services.nextFolder = tree.root();
    store.chooseFolder();
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));

    BubbleLayoutModel model;
    // Watches the model's signals and answers through all the changes below; in Fatal mode a
    // breach of the item model rules aborts the run at the place where it happens.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSource(store.bubbles());
    model.setAreaWidth(600);
    model.setAreaHeight(400);
    ASSERT_EQ(model.count(), 14);
    const QModelIndex first = model.index(0);
    EXPECT_DOUBLE_EQ(model.data(first, BubbleLayoutModel::DiameterRole).toDouble(), 152);
    // The largest bubble sits in the middle of the area and the origin is its top left corner:
    // half of 600 less half of 152 gives 224 across, and half of 400 less 76 gives 124 down.
    EXPECT_DOUBLE_EQ(model.data(first, BubbleLayoutModel::OriginXRole).toDouble(), 300 - 76);
    EXPECT_DOUBLE_EQ(model.data(first, BubbleLayoutModel::OriginYRole).toDouble(), 200 - 76);
    EXPECT_TRUE(model.data(first, BubbleLayoutModel::ShowsNameRole).toBool());
    EXPECT_EQ(model.data(first, FileListModel::NameRole).toString(), QStringLiteral("f20"));

    model.setAreaWidth(100); // 34 % of 100 is below the 42-point floor
    EXPECT_DOUBLE_EQ(model.data(first, BubbleLayoutModel::DiameterRole).toDouble(), 42);
    // The name is left out of a bubble this small, although the same bubble showed it at a
    // diameter of 152.
    EXPECT_FALSE(model.data(first, BubbleLayoutModel::ShowsNameRole).toBool());

    store.setSearch(QStringLiteral("f1")); // f1, f10..f19: the largest is now f19
    // One name plus ten makes 11, fewer than the 14 bubbles at most, so each match has its own. No
    // event loop runs in between: the model must follow the search at once.
    ASSERT_EQ(model.count(), 11);
    model.setAreaWidth(600);
    // Asks for a new index: the search changed the rows, and a plain QModelIndex like `first` is
    // not kept up to date across such a change.
    EXPECT_EQ(model.data(model.index(0), FileListModel::NameRole).toString(),
              QStringLiteral("f19"));
    EXPECT_DOUBLE_EQ(model.data(model.index(0), BubbleLayoutModel::DiameterRole).toDouble(), 152);
}

} // namespace
} // namespace moravik

// The junk cleaner screen as the user meets it, on the offscreen platform, over real scans of an
// account of the test's own with a scripted desktop: the invitation and its spinner, the tiles
// and the preselection, the check boxes, the message alert, the reveal, a long name, switching
// screens, accessible names.

#include "common/Formatters.h"
#include "app/theme/Appearance.h"
#include "app/MoravikApp.h"
#include "junk/ui/JunkStore.h"
#include "junk/JunkScanner.h"
#include "common/DisplayText.h"

#include "FakeDesktopServices.h"
#include "Gate.h"
#include "IsolatedAccount.h"
#include "BackgroundTasksDone.h"
#include "JunkAccount.h"
#include "EventLoop.h"
#include "QuickProbe.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace moravik {
namespace {

using TestSupport::accessible;
using TestSupport::collect;
using TestSupport::text;
using TestSupport::themeColor;
using TestSupport::waitUntil;

// In seconds, so the temporary entry aged by 3 * kDay below is 259200 seconds old.
constexpr std::int64_t kDay = 24 * 3600;

// Runs the whole app against the scratch account and steers it from outside: files are laid down
// first, then the junk screen is opened, which starts a scan, and the items are looked up by
// object name and clicked with real mouse events. Files and scripted answers have to be in place
// before the step that reads them.
class JunkViewTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can take the window
    // as shown.
    void SetUp() override { ASSERT_TRUE(TestSupport::showMainWindow(app)); }

    // Caches, a log and an old temporary entry (low risk), and two possible leftovers.
    void makeJunk() {
        // Four low-risk entries and two leftovers: the expected counts of 6 found, 4 safe and 2
        // left after a cleaning in the tests below come from this list, so adding a file here
        // changes them.
        account.tree.file("home/.cache/com.example.Editor/blob", 200000);
        account.tree.file("home/.cache/thumbnails/normal/a.png", 90000);
        account.tree.file("home/.local/share/xorg/Xorg.0.log", 12000);
        account.tree.file("tmp/old-build", 8000);
        // Ageing follows the creation, because writing the file would give it a fresh time again.
        account.tree.age("tmp/old-build", 3 * kDay);
        account.tree.file("home/.local/share/Foob/state.db", 300000);
        account.tree.file("home/.config/Zorblax/settings.ini", 4000);
    }

    // Shows the junk screen; its store has just started scanning.
    JunkStore *openJunk() {
        app.screens().shell().setMode(ShellStore::Mode::Junk);
        return currentStore();
    }
    // Reaches the store through the screen's QML property, so it yields null while no screen is
    // loaded or when the property holds another type. The pointer is good only as long as that
    // screen lives.
    JunkStore *currentStore() const {
        QObject *screen = find("junkScreen");
        return screen ? qobject_cast<JunkStore *>(screen->property("store").value<QObject *>())
                      : nullptr;
    }
    // Uses EXPECT because the ASSERT macros need a void function; a missing store comes back as
    // null, and each caller asserts on it before going on.
    JunkStore *openJunkAndWait() {
        JunkStore *store = openJunk();
        EXPECT_NE(store, nullptr);
        if (store) {
            EXPECT_TRUE(waitUntil([&] { return !store->isScanning(); }));
        }
        // The end of the scan is a change in the store; the window needs its turn to build the
        // rows before a test counts or clicks them.
        settle();
        return store;
    }

    // Walks the item tree anew on each call, so items created or destroyed since the last call are
    // accounted for.
    std::vector<QQuickItem *> items() const {
        return TestSupport::itemsBelow(app.window()->contentItem());
    }
    // Returns the first match whether it is visible or not, which lets tests read the state of
    // hidden items; use shown() to ask about visibility.
    QQuickItem *find(const char *name) const {
        for (QQuickItem *item : items())
            if (item->objectName() == QLatin1String(name))
                return item;
        return nullptr;
    }
    // False for a missing item as well as for a hidden one, so a misspelt name would satisfy an
    // EXPECT_FALSE. QQuickItem's visibility also takes in its ancestors: an item inside a hidden
    // parent counts as not shown.
    bool shown(const char *name) const {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // An absent tile gives an empty string, which then fails the comparison with a formatted
    // figure instead of crashing.
    QString tile(const char *name) const {
        QQuickItem *t = find(name);
        return t ? text(t->findChild<QQuickItem *>(QStringLiteral("value"))) : QString();
    }
    // The list's row delegates, in model order.
    std::vector<QQuickItem *> rows() const {
        std::vector<QQuickItem *> out;
        QQuickItem *list = find("junkRows");
        if (!list)
            return out;
        // The content item may hold children that are not delegates; having the isSafeForBulk
        // property is what marks a row here.
        for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (row->property("isSafeForBulk").isValid())
                out.push_back(row);
        // The order of child items need not follow the model, so the rows are put in order by
        // their index. Tests that take the first or second row depend on this.
        std::sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        return out;
    }
    static QQuickItem *part(QQuickItem *row, const char *name) {
        return row->findChild<QQuickItem *>(QString::fromLatin1(name));
    }

    // Sends the press to the window at the item's centre, as a user would, so it goes through
    // normal event delivery. It requires visibility but not that the item is enabled, which lets a
    // test click a disabled button and check that nothing happens. A failed assertion ends this
    // helper only, not the calling test.
    void click(QQuickItem *item) {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible());
        QTest::mouseClick(app.window(), Qt::LeftButton, {}, TestSupport::centreOf(item));
        settle();
    }
    void settle() { ASSERT_TRUE(TestSupport::settled(app.window())); }

    // Members are built from top to bottom and destroyed in reverse. The account therefore exists
    // before the app starts, and its files outlast both the app and the background tasks that may
    // still be reading them.
    TestSupport::JunkAccount account;
    TestSupport::BackgroundTasksDone tasksDone; // the app goes first, then its tasks end
    // Declared before the app, whose initializer takes it. Tests script the answers and failures
    // here and read back the alerts and revealed paths.
    TestSupport::FakeDesktopServices services;
    // Places a test makes the scan report as not answering, on top of what it found.
    std::shared_ptr<std::vector<std::string>> reportedSilent =
        std::make_shared<std::vector<std::string>>();
    // The initializer calls a member function of the fixture while it is still being built. That
    // works because reportedSilent, which the function reads, is declared above; moving it below
    // would hand over an unconstructed pointer.
    MoravikApp app{withReportedSilence(Services::ofThisComputer(services))};

private:
    Services withReportedSilence(Services s) {
        // The original scan is copied into the lambda before s.junk is replaced, so the wrapper
        // calls the real scan and not itself. The list is held through a shared pointer, so a scan
        // running on past the fixture still has it.
        s.junk = [scan = s.junk, silent = reportedSilent](std::stop_token stop) {
            JunkScanner::Report report = scan(std::move(stop));
            // The list is read once the real scan has returned, on the scan's side and without a
            // lock, so a test fills it before opening the screen and leaves it alone afterwards.
            for (const std::string &place : *silent)
                report.silentPlaces.push_back(place);
            return report;
        };
        return s;
    }
};

TEST_F(JunkViewTest, OpeningTheScreenShowsTheInvitationAndScansUntilTheResult) {
    makeJunk();
    JunkStore *store = openJunk();
    ASSERT_NE(store, nullptr);
    // The result is posted to the event loop, which has not run yet.
    ASSERT_TRUE(store->isScanning());
    EXPECT_TRUE(shown("emptyState"));
    EXPECT_FALSE(shown("results"));
    EXPECT_TRUE(shown("scanIndicator"));
    EXPECT_FALSE(find("scanJunk")->isEnabled());

    // Waiting runs the event loop, which is what lets the posted result arrive and the screen swap
    // the invitation for the list.
    ASSERT_TRUE(waitUntil([&] { return !store->isScanning(); }));
    settle();
    EXPECT_FALSE(shown("emptyState"));
    EXPECT_FALSE(shown("scanIndicator"));
    EXPECT_TRUE(shown("results"));
    EXPECT_TRUE(find("scanJunk")->isEnabled());
    EXPECT_EQ(rows().size(), 6u);
    EXPECT_FALSE(shown("junkLeftOut")); // every place answered
}

TEST_F(JunkViewTest, APlaceThatDidNotAnswerIsNamedAsPlainTextWithTheResult) {
    makeJunk();
    *reportedSilent = {account.home("<b>remoto</b>\n\xff")};
    // The name combines markup, a line break and a byte that is not valid UTF-8, so one scan
    // exercises all three in the label.
    JunkStore *store = openJunkAndWait();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(shown("results"));
    ASSERT_TRUE(shown("junkLeftOut"));
    QQuickItem *label = find("junkLeftOut");
    EXPECT_EQ(text(label), QStringLiteral("No se ha analizado \u00ab~/") +
                               displayText("<b>remoto</b>\n\xff") +
                               QStringLiteral("\u00bb: su disco no responde."));
    // With plain text the tags in the folder's name appear as typed and cannot style the label.
    EXPECT_EQ(label->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_LE(label->property("lineCount").toInt(), 3);
}

// The desktop asks for reduced motion: a still clock instead of the spinner while scanning.
TEST_F(JunkViewTest, WithReducedMotionTheScanShowsAStillClock) {
    makeJunk();
    auto *appearance = app.engine().singletonInstance<Appearance *>(
        qmlTypeId("Moravik.Theme", 1, 0, "Appearance"));
    ASSERT_NE(appearance, nullptr);
    // Set before the screen opens, so the first thing shown for the scan is already the clock.
    appearance->setReducedMotion(true);
    JunkStore *store = openJunk();
    ASSERT_TRUE(store && store->isScanning()); // the result waits for the event loop
    EXPECT_TRUE(shown("scanStill"));
    EXPECT_FALSE(shown("scanIndicator"));
    // Hiding the spinner is not enough: it must also have stopped running.
    EXPECT_FALSE(find("scanIndicator")->property("running").toBool());
    // No event is processed between this change and the checks after it, so the scan is still
    // pending and the two indicators have to swap through their bindings at once.
    appearance->setReducedMotion(false);
    EXPECT_FALSE(shown("scanStill"));
    EXPECT_TRUE(shown("scanIndicator"));
    ASSERT_TRUE(waitUntil([&] { return !store->isScanning(); }));
    settle();
    EXPECT_FALSE(shown("scanStill"));
}

TEST_F(JunkViewTest, AScanThatFindsNothingKeepsTheInvitationWithoutTheSpinner) {
    account.tree.file("home/.cache/vacía/.oculto", 4096); // hidden content weighs nothing
    JunkStore *store = openJunkAndWait();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->foundCount(), 0);
    EXPECT_TRUE(shown("emptyState"));
    EXPECT_FALSE(shown("scanIndicator"));
    EXPECT_FALSE(shown("results"));
    EXPECT_FALSE(shown("cleanSelected"));
    EXPECT_TRUE(find("scanJunk")->isEnabled());
    // Whole texts are compared, so each phrase must be the complete text of some visible item, not
    // part of a longer one.
    std::vector<QString> texts;
    for (QQuickItem *item : items())
        if (item->isVisible())
            texts.push_back(text(item));
    for (const QString &expected :
         {QStringLiteral("Limpiar basura"),
          QStringLiteral("Cachés, registros, temporales y posibles restos de apps"),
          QStringLiteral("Busca basura olvidada"),
          QStringLiteral("El análisis es local y no modifica nada.")})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
            << expected.toStdString();
}

TEST_F(JunkViewTest, LowRiskRowsArePreselectedAndTheCheckBoxesDriveTheTiles) {
    makeJunk();
    JunkStore *store = openJunkAndWait();
    ASSERT_NE(store, nullptr);
    const auto all = rows();
    ASSERT_EQ(all.size(), 6u);
    // Summed from the store's own items and not from the sizes in makeJunk, so the expected tile
    // does not depend on how the scan measures a file.
    std::int64_t safeBytes = 0;
    for (const JunkItem &item : store->items())
        if (item.isSafeForBulk)
            safeBytes += item.size;

    int ticked = 0;
    for (QQuickItem *row : all) {
        const bool safe = row->property("isSafeForBulk").toBool();
        QQuickItem *check = part(row, "check");
        QQuickItem *kind = part(row, "kind");
        ASSERT_TRUE(check && kind);
        const QString name = row->property("name").toString();
        EXPECT_EQ(check->property("symbol").toString(),
                  safe ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"))
            << name.toStdString();
        EXPECT_EQ(check->property("color").value<QColor>(),
                  themeColor(row, safe ? "red" : "secondary"))
            << name.toStdString();
        EXPECT_EQ(kind->property("color").value<QColor>(), themeColor(row, safe ? "orange" : "red"))
            << name.toStdString();
        // Adds 1 for a low-risk row and 0 for a leftover, which gives 4 over the six rows.
        ticked += safe;
    }
    EXPECT_EQ(ticked, 4);
    EXPECT_EQ(tile("metricFound"), Formatters::count(6));
    EXPECT_EQ(tile("metricSelected"), Formatters::size(safeBytes));
    EXPECT_EQ(tile("metricSafe"), Formatters::count(4));
    EXPECT_TRUE(find("cleanSelected")->isEnabled());

    // A leftover ticked and unticked again: the tiles are as before.
    QQuickItem *leftover = *std::find_if(all.begin(), all.end(), [](QQuickItem *r) {
        return !r->property("isSafeForBulk").toBool();
    });
    // Four safe rows out of six leave two leftovers, so the search above has one to find; it
    // starts unticked, and this click ticks it.
    click(part(leftover, "check"));
    EXPECT_EQ(part(leftover, "check")->property("symbol").toString(),
              QStringLiteral("checkmark.square.fill"));
    EXPECT_NE(tile("metricSelected"), Formatters::size(safeBytes));
    click(part(leftover, "check"));
    EXPECT_EQ(tile("metricSelected"), Formatters::size(safeBytes));
    EXPECT_EQ(tile("metricFound"), Formatters::count(6));
    // Found and safe count what the scan returned, so ticking leaves them alone; only the selected
    // tile follows the boxes.
    EXPECT_EQ(tile("metricSafe"), Formatters::count(4));

    // Nothing ticked: "Limpiar seleccionados" is disabled, "Limpiar todo lo seguro" is not.
    for (QQuickItem *row : rows())
        if (row->property("isSelected").toBool())
            click(part(row, "check"));
    EXPECT_FALSE(store->hasSelection());
    EXPECT_EQ(tile("metricSelected"), Formatters::size(0));
    EXPECT_FALSE(find("cleanSelected")->isEnabled());
    EXPECT_TRUE(find("cleanAllSafe")->isEnabled());
    // The click lands on the disabled button; no confirmation being asked shows that it was
    // ignored.
    click(find("cleanSelected"));
    EXPECT_TRUE(services.alerts.empty());
}

// How the message alert is dismissed, and whether one move fails.
struct CleaningCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *label;
    bool oneFails;
    int dismissKey; // 0: the "Aceptar" button
    const char *message;
};

// GoogleTest finds this by argument-dependent lookup and prints the label; without it a failure
// would show the struct's raw bytes.
void PrintTo(const CleaningCase &c, std::ostream *os) {
    *os << c.label;
}

class JunkMessageTest : public JunkViewTest, public ::testing::WithParamInterface<CleaningCase> {};

TEST_P(JunkMessageTest, AConfirmedCleaningShowsItsMessageUntilDismissed) {
    const CleaningCase c = GetParam();
    makeJunk();
    JunkStore *store = openJunkAndWait();
    ASSERT_NE(store, nullptr);
    if (c.oneFails) {
        // The failing item has to be a low-risk one, since the button pressed below leaves the
        // others alone and the failure would never come up.
        const auto safe = std::find_if(store->items().begin(), store->items().end(),
                                       [](const JunkItem &i) { return i.isSafeForBulk; });
        ASSERT_NE(safe, store->items().end());
        services.failures[safe->path] = QStringLiteral("Operación no permitida");
    }

    // The answer to the confirmation is scripted before the click, because the question is asked
    // while the click is being handled.
    services.answers = {true};
    click(find("cleanAllSafe"));
    ASSERT_EQ(services.alerts.size(), 1u);
    QObject *alert = app.window()->findChild<QObject *>(QStringLiteral("messageAlert"));
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), QString::fromUtf8(c.message));
    EXPECT_EQ(text(app.window()->findChild<QObject *>(QStringLiteral("messageTitle"))),
              QString::fromUtf8(c.message));
    EXPECT_EQ(text(app.window()->findChild<QObject *>(QStringLiteral("messageAccept"))),
              QStringLiteral("Aceptar"));
    // Behind it the list holds what is left: the leftovers, and the failed item, still ticked.
    EXPECT_EQ(tile("metricFound"), Formatters::count(c.oneFails ? 3 : 2));
    // Of six items, four are low risk: moving them all leaves 2 and no selection, while one
    // failure leaves 3 with the failed one still ticked.
    EXPECT_EQ(store->hasSelection(), c.oneFails);

    if (c.dismissKey == 0)
        click(qobject_cast<QQuickItem *>(
            app.window()->findChild<QObject *>(QStringLiteral("messageAccept"))));
    else
        QTest::keyClick(app.window(), static_cast<Qt::Key>(c.dismissKey));
    // Waits until the alert is no longer visible, since closing may take a few frames.
    ASSERT_TRUE(waitUntil([&] { return !alert->property("visible").toBool(); }));
    EXPECT_FALSE(store->hasMessage());

    // The next cleaning's message shows again, even when it is the same text.
    services.failures.clear();
    services.answers = {true};
    click(part(rows().front(), "check"));
    // The first row may be the failed item, still ticked, in which case the click above cleared it
    // and this one ticks it again. After a complete cleaning the first click already ticked a
    // leftover. Either way one item is selected.
    if (!store->hasSelection())
        click(part(rows().front(), "check"));
    click(find("cleanSelected"));
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Limpieza completada."));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JunkMessageTest,
    ::testing::Values(CleaningCase{"complete", false, 0, "Limpieza completada."},
                      CleaningCase{"partial", true, 0,
                                   "Limpieza parcial: 1\u00a0elementos no se pudieron mover."},
                      CleaningCase{"escape", true, Qt::Key_Escape,
                                   "Limpieza parcial: 1\u00a0elementos no se pudieron mover."},
                      CleaningCase{"return", false, Qt::Key_Return, "Limpieza completada."}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(JunkViewTest, CleaningEverythingReturnsToTheInvitationUnderTheMessage) {
    // A single cache entry, preselected as low risk, so the selected items can be cleaned without
    // ticking anything.
    account.tree.file("home/.cache/solo/blob", 50000);
    JunkStore *store = openJunkAndWait();
    ASSERT_NE(store, nullptr);
    services.answers = {true};
    click(find("cleanSelected"));
    QObject *alert = app.window()->findChild<QObject *>(QStringLiteral("messageAlert"));
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    EXPECT_TRUE(shown("emptyState"));
    EXPECT_FALSE(shown("scanIndicator"));
    EXPECT_FALSE(shown("results"));
}

TEST_F(JunkViewTest, WhileACleaningWaitsTheScreenSaysSoAndOffersNothingElse) {
    account.tree.file("home/.cache/solo/blob", 50000);
    JunkStore *store = openJunkAndWait();
    ASSERT_NE(store, nullptr);
    TestSupport::Gate disk;
    // Opens the gate when the test ends, so that an assertion returning early does not leave the
    // move blocked. Declared after the gate, it is destroyed before it.
    const TestSupport::OpensAtTheEnd opened(disk);
    services.holdMoves = &disk;
    services.answers = {true};
    click(find("cleanSelected"));
    EXPECT_TRUE(store->isCleaning());
    ASSERT_TRUE(waitUntil(
        [&] { return text(find("junkNote")) == QStringLiteral("Moviendo a la papelera\u2026"); }));
    for (const char *name : {"cleanSelected", "cleanAllSafe", "scanJunk"})
        EXPECT_FALSE(find(name)->isEnabled()) << name;
    // With the gate still closed, the wait goes on long enough for the note to change from moving
    // to not responding.
    ASSERT_TRUE(waitUntil([&] { return text(find("junkNote")).contains(u"no responde"); }));

    disk.open();
    QObject *alert = app.window()->findChild<QObject *>(QStringLiteral("messageAlert"));
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Limpieza completada."));
    EXPECT_FALSE(text(find("junkNote")).contains(u"papelera"));
}

TEST_F(JunkViewTest, CleanAllSafeWithNoLowRiskItemDoesNothingVisible) {
    account.tree.file("home/.config/Zorblax/settings.ini", 4000); // a leftover only
    JunkStore *store = openJunkAndWait();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->foundCount(), 1);
    // The button can be pressed here, but with nothing low risk to move it must not even ask for
    // confirmation.
    click(find("cleanAllSafe"));
    EXPECT_TRUE(services.alerts.empty());
    EXPECT_FALSE(store->hasMessage());
    EXPECT_EQ(tile("metricFound"), Formatters::count(1));
}

TEST_F(JunkViewTest, RevealShowsTheRowsOwnItemAndALongNameKeepsTheSizeInView) {
    // 12 + 200 + 6 = 218 characters: far too long for the row, yet within the usual 255-byte limit
    // for a file name.
    const std::string longName = "com.example." + std::string(200, 'L') + ".Cache";
    account.tree.file("home/.cache/" + longName + "/blob", 500000);
    account.tree.file("home/.cache/corto/blob", 4000);
    JunkStore *store = openJunkAndWait();
    ASSERT_NE(store, nullptr);
    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    // The second row is used on purpose: revealing the first item by mistake would give another
    // path.
    click(part(all[1], "reveal"));
    ASSERT_EQ(services.revealed.size(), 1u);
    EXPECT_EQ(services.revealed[0], account.cache("corto"));

    QQuickItem *row = all[0];
    EXPECT_TRUE(part(row, "name")->property("truncated").toBool());
    // Edges are converted to the row's coordinates, because an item's own x is relative to its
    // parent and the parts may sit in different containers.
    const auto rightEdge = [&](QQuickItem *item) {
        return item->mapToItem(row, QPointF(item->width(), 0)).x();
    };
    EXPECT_LE(rightEdge(part(row, "reveal")), row->width());
    EXPECT_LT(rightEdge(part(row, "name")), part(row, "size")->mapToItem(row, QPointF()).x());
    EXPECT_EQ(text(part(row, "size")), Formatters::size(store->items()[0].size));
    EXPECT_EQ(part(row, "reveal")->property("tip").toString(),
              QStringLiteral("Mostrar en el gestor de archivos"));
}

TEST_F(JunkViewTest, SwitchingAwayAndBackDiscardsTheResultAndScansAgain) {
    makeJunk();
    // A QPointer turns null when its object is destroyed, which is how the check below can ask
    // about the old store without touching freed memory.
    QPointer<JunkStore> first = openJunkAndWait();
    ASSERT_TRUE(first);
    ASSERT_TRUE(shown("results"));
    app.screens().shell().setMode(ShellStore::Mode::Space);
    settle();
    EXPECT_TRUE(first.isNull()); // the store went with its screen
    JunkStore *second = openJunk();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isScanning());
    EXPECT_TRUE(shown("emptyState"));
    EXPECT_TRUE(shown("scanIndicator"));
    ASSERT_TRUE(waitUntil([&] { return !second->isScanning(); }));
    settle();
    EXPECT_TRUE(shown("results"));
    EXPECT_EQ(tile("metricFound"), Formatters::count(6));
}

TEST_F(JunkViewTest, EveryControlAndRowHasAnAccessibleName) {
    makeJunk();
    ASSERT_NE(openJunkAndWait(), nullptr);
    QQuickItem *screen = find("junkScreen");
    std::vector<QQuickItem *> inScreen;
    collect(screen, inScreen);
    int controls = 0;
    for (QQuickItem *item : inScreen) {
        // Matched by class name, which also takes in subclasses such as check boxes without
        // needing Qt's private headers.
        if (!item->isVisible() || !item->inherits("QQuickAbstractButton"))
            continue;
        ++controls;
        EXPECT_FALSE(accessible(item, "name").toString().isEmpty())
            << item->metaObject()->className() << " " << item->objectName().toStdString();
    }
    // At least 3 + 12 = 15 buttons; without this floor the loop would pass even if it had met
    // none.
    EXPECT_GE(controls, 3 + 6 * 2); // header and actions, and each row's check box and reveal
    for (QQuickItem *row : rows()) {
        EXPECT_EQ(accessible(row, "role").toInt(), QAccessible::ListItem);
        EXPECT_EQ(accessible(row, "name").toString(), row->property("name").toString());
        QQuickItem *check = part(row, "check");
        EXPECT_EQ(accessible(check, "role").toInt(), QAccessible::CheckBox);
        // The preselection leaves four rows ticked and two not, so both states are compared.
        EXPECT_EQ(accessible(check, "checked").toBool(), row->property("isSelected").toBool());
    }
    for (const char *tileName : {"metricFound", "metricSelected", "metricSafe"})
        EXPECT_FALSE(accessible(find(tileName), "name").toString().isEmpty()) << tileName;
}

} // namespace
} // namespace moravik

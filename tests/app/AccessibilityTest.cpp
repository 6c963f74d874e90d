// What a screen reader and a keyboard user meet: states read through QAccessible in process (the
// interface AT-SPI is served from), after telling Qt that a screen reader has started, as the
// desktop's bridge does; the keyboard's focus drawn where it is; pictures and counts given words.

#include "app/MoravikApp.h"
#include "junk/ui/JunkStore.h"
#include "platform/ui/LinuxDesktopServices.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "BackgroundTasksDone.h"
#include "JunkAccount.h"
#include "NextAlert.h"
#include "QuickProbe.h"
#include "TempTree.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace moravik {
namespace {

using TestSupport::waitUntil;

// States are asked for afresh on each call, so a waiting loop that calls this sees changes. An
// item with no accessible interface gives a default State with every flag clear: checked,
// checkable and disabled all read false.
QAccessible::State stateOf(QQuickItem *item) {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    return a ? a->state() : QAccessible::State();
}
// NoRole stands for a missing interface, so a role comparison fails with a readable message
// instead of dereferencing null.
QAccessible::Role roleOf(QQuickItem *item) {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    return a ? a->role() : QAccessible::NoRole;
}
// An item with no interface gives an empty string, in which no expected word can be found.
QString descriptionOf(QQuickItem *item) {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    return a ? a->text(QAccessible::Description) : QString();
}

// Each test gets its own account tree, fake desktop and app window. Members are built in the order
// declared and destroyed in reverse, so the account's tree and the fake services exist before the
// app and outlast it. Keep `app` last.
class AccessibilityTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test's body, so the tests can use the window
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(TestSupport::showMainWindow(app)); }
    // Whether accessibility is active is a setting of the whole process, so it is put back for the
    // next test, while this one's window still exists.
    void TearDown() override { QAccessible::setActive(false); }

    // What happens when a screen reader starts: every control hands its state to the
    // accessibility layer, replacing what was there.
    static void screenReaderStarts() { QAccessible::setActive(true); }

    // Collected anew on each call. The tests that wait for rows to appear call it inside the wait,
    // so each poll sees the items of that moment.
    std::vector<QQuickItem *> items() const {
        return TestSupport::itemsBelow(app.window()->contentItem());
    }
    // Returns the first item of that name, visible or not, and null when there is none. Names
    // repeated in each row, such as "check" and "reveal", need a loop of their own that also looks
    // at visibility.
    QQuickItem *find(const QString &name) const {
        for (QQuickItem *item : items())
            if (item->objectName() == name)
                return item;
        return nullptr;
    }
    QQuickItem *find(const char *name) const { return find(QString::fromLatin1(name)); }

    void click(QQuickItem *item) {
        // An ASSERT leaves only this helper: the failure is recorded, but the calling test goes on
        // to its next line.
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(app.window(), Qt::LeftButton, {}, TestSupport::centreOf(item));
    }

    // Takes the item's picture out of the whole window, so whatever is drawn over or around it is
    // included. Two grabs of an unmoved item cover the same pixels and can be compared directly.
    QImage grab(QQuickItem *item) {
        const QImage window = app.window()->grabWindow();
        const qreal ratio = window.devicePixelRatio();
        // Four units more on each side, so a focus ring drawn outside the item's edge is caught:
        // an item of 100 by 40 gives a rectangle of 108 by 48.
        const QRectF r =
            item->mapRectToScene(QRectF(-4, -4, item->width() + 8, item->height() + 8));
        // The rectangle is in the scene's logical units and the grabbed image in device pixels. At
        // a ratio of 2, the 108 by 48 rectangle becomes 216 by 96 pixels.
        return window.copy(QRectF(r.topLeft() * ratio, r.size() * ratio).toRect());
    }

    void scan(const std::string &folder) {
        app.screens().shell().setMode(ShellStore::Mode::Space);
        // The fake must hold the folder before chooseFolder() runs, since that call is what asks
        // for it.
        services.nextFolder = folder;
        app.screens().scanStore().chooseFolder();
        ASSERT_TRUE(waitUntil([&] { return !app.screens().scanStore().isScanning(); }));
    }

    TestSupport::JunkAccount account;
    TestSupport::BackgroundTasksDone tasksDone; // the app goes first, then its tasks end
    TestSupport::FakeDesktopServices services;
    MoravikApp app{Services::ofThisComputer(services)};
};

TEST_F(AccessibilityTest, TheCurrentScreenAndCategoryAreCheckedFromTheStart) {
    screenReaderStarts();
    // Checks all three mode buttons, not only the current one, so a button left checked after a
    // switch fails too. `what` only labels the failure message.
    const auto expectCurrent = [&](const char *current, const char *what) {
        for (const char *mode : {"modeHome", "modeSpace", "modeJunk"}) {
            QQuickItem *button = find(mode);
            ASSERT_NE(button, nullptr);
            const bool isCurrent = QLatin1String(mode) == QLatin1String(current);
            // One of several: a radio button, the only role AT-SPI reads "checked" on here
            // besides a check box (a push button's is dropped).
            EXPECT_EQ(roleOf(button), QAccessible::RadioButton) << mode << " " << what;
            EXPECT_TRUE(stateOf(button).checkable) << mode << " " << what;
            // `checked` is a one-bit integer field; the cast makes it a bool like isCurrent.
            EXPECT_EQ(bool(stateOf(button).checked), isCurrent) << mode << " " << what;
        }
    };
    expectCurrent("modeHome", "at start");
    // The category buttons are looked up while the home screen is still current: they exist before
    // the space screen is first shown, and the same pointers serve after the switch.
    QQuickItem *all = find("category0");
    QQuickItem *videos = find("category1");
    ASSERT_TRUE(all && videos);
    EXPECT_TRUE(stateOf(all).checked);
    EXPECT_FALSE(stateOf(videos).checked);
    EXPECT_EQ(roleOf(videos), QAccessible::RadioButton);

    click(find("modeSpace"));
    // The store's mode is awaited first, because expectCurrent reads each state once and does not
    // wait.
    ASSERT_TRUE(waitUntil([&] { return app.screens().shell().mode() == ShellStore::Mode::Space; }));
    expectCurrent("modeSpace", "after a click");
    // A click on the current screen leaves it current, and checked.
    click(find("modeSpace"));
    // The mode should not change here, so there is no condition to wait for; handling the pending
    // events gives a wrong uncheck the chance to show.
    QCoreApplication::processEvents();
    expectCurrent("modeSpace", "after a second click");

    click(videos);
    ASSERT_TRUE(waitUntil([&] { return bool(stateOf(videos).checked); }));
    EXPECT_FALSE(stateOf(all).checked);

    // A screen reader's default action on a radio button is Toggle, which clicks nothing: it
    // still switches the screen, and only the new one reads as checked.
    QAccessibleInterface *junk = QAccessible::queryAccessibleInterface(find("modeJunk"));
    ASSERT_TRUE(junk && junk->actionInterface());
    junk->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(waitUntil([&] { return app.screens().shell().mode() == ShellStore::Mode::Junk; }));
    expectCurrent("modeJunk", "after Toggle");
}

// Over AT-SPI in AtSpiTest; here what needs a state held that the bus's answers would let go:
// the junk scan, whose result is only a posted event away.
TEST_F(AccessibilityTest, AScanButtonIsDisabledWhileItsScanRuns) {
    // The file has to exist before the mode changes, because entering the junk screen starts a
    // scan without any button being pressed.
    account.tree.file("home/.cache/thumbnails/a.png", 90000);
    screenReaderStarts();
    app.screens().shell().setMode(ShellStore::Mode::Junk);
    QQuickItem *scan = find("scanJunk");
    ASSERT_NE(scan, nullptr);
    // No events are handled between setMode() and these checks, so the scan's posted result cannot
    // arrive yet. A wait placed here would let the scan finish and the button become enabled
    // again.
    ASSERT_FALSE(scan->isEnabled()) << "the scan ended before the check";
    EXPECT_TRUE(stateOf(scan).disabled);
    ASSERT_TRUE(waitUntil([&] { return scan->isEnabled(); }));
    EXPECT_FALSE(stateOf(scan).disabled);
    QQuickItem *clean = find("cleanSelected");
    ASSERT_NE(clean, nullptr);
    EXPECT_FALSE(stateOf(clean).disabled) << "the thumbnail is ticked";

    // A screen reader's Press runs the button as a click does, and only while it can act.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(scan);
    ASSERT_TRUE(a && a->actionInterface());
    EXPECT_TRUE(
        a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Read straight after doAction(), again with no events handled between, so the new scan cannot
    // have ended.
    EXPECT_FALSE(scan->isEnabled()) << "Press started no scan";
    EXPECT_TRUE(stateOf(scan).disabled);
}

TEST_F(AccessibilityTest, JunkCheckBoxesAreCheckBoxesWithTheirCheckedState) {
    account.tree.file("home/.cache/thumbnails/a.png", 90000);        // low risk: ticked
    account.tree.file("home/.local/share/Zorblax/state.db", 300000); // a possible leftover
    app.screens().shell().setMode(ShellStore::Mode::Junk);
    std::vector<QQuickItem *> boxes;
    ASSERT_TRUE(waitUntil([&] {
        // Emptied on each poll, or boxes found earlier would be counted again: one box in the
        // first poll and two in the next would make three, and the size would never be 2.
        boxes.clear();
        for (QQuickItem *item : items())
            if (item->objectName() == QLatin1String("check") && item->isVisible())
                boxes.push_back(item);
        return boxes.size() == 2;
    }));
    // Started only once the boxes exist, so this covers controls that were already on screen when
    // the reader arrived.
    screenReaderStarts();
    int ticked = 0;
    for (QQuickItem *box : boxes) {
        EXPECT_EQ(roleOf(box), QAccessible::CheckBox);
        EXPECT_TRUE(stateOf(box).checkable);
        ticked += stateOf(box).checked ? 1 : 0;
    }
    // Counting the ticks avoids relying on the order of the rows: the thumbnail gives 1, the
    // leftover 0.
    EXPECT_EQ(ticked, 1);

    for (QQuickItem *box : boxes) {
        // Each box is compared with its own earlier state, since one starts ticked and the other
        // not. After this loop both are flipped, and the Toggle loop below flips them back.
        const bool before = stateOf(box).checked;
        click(box);
        ASSERT_TRUE(waitUntil([&] { return bool(stateOf(box).checked) != before; }));
        EXPECT_EQ(box->property("checked").toBool(), !before);
    }
    // A screen reader's Toggle changes the store's selection, as a click does.
    for (QQuickItem *box : boxes) {
        const bool before = stateOf(box).checked;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(box);
        ASSERT_TRUE(a && a->actionInterface());
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        ASSERT_TRUE(waitUntil([&] { return bool(stateOf(box).checked) != before; }));
    }
    for (QQuickItem *box : boxes) {
        // The box's own item does not carry the selection. The climb stops at the nearest ancestor
        // that has an isSafeForBulk property, which marks the row, or at null when there is none.
        QQuickItem *row = box->parentItem();
        while (row && !row->property("isSafeForBulk").isValid())
            row = row->parentItem();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->property("isSelected").toBool(), bool(stateOf(box).checked))
            << "the box and the store disagree";
    }
    // Space, Enter and the keypad's Enter on a focused box tick it as a click does; on the
    // row's reveal button they show the item.
    QQuickItem *first = boxes.front();
    // Three keys flip the box three times, so each turn reads the state again and waits for the
    // change before the next key.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        const bool before = stateOf(first).checked;
        first->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(app.window(), key);
        ASSERT_TRUE(waitUntil([&] { return bool(stateOf(first).checked) != before; }))
            << QKeySequence(key).toString().toStdString();
    }
    QQuickItem *reveal = nullptr;
    // The last visible reveal button is kept; either row will do, since only the number of
    // revealed items is checked.
    for (QQuickItem *item : items())
        if (item->objectName() == QLatin1String("reveal") && item->isVisible())
            reveal = item;
    ASSERT_NE(reveal, nullptr);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        const auto shown = services.revealed.size();
        reveal->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(app.window(), key);
        // Exactly one more: a key that did nothing fails, and so does one that acted on both press
        // and release. There is no wait, so the item must be shown within keyClick().
        EXPECT_EQ(services.revealed.size(), shown + 1)
            << QKeySequence(key).toString().toStdString();
    }
}

TEST_F(AccessibilityTest, RowsAndBubblesShowTheKeyboardFocus) {
    TestSupport::TempTree tree;
    for (int i = 1; i <= 3; ++i)
        tree.file("foto-" + std::to_string(i) + ".jpg", static_cast<std::size_t>(i) * 4096);
    scan(tree.root());
    app.screens().scanStore().select(0);
    QQuickItem *list = find("rows");
    QQuickItem *row = nullptr;
    QQuickItem *bubble = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem *item : items()) {
            // toInt() also gives 0 for an item that has no filteredIndex at all, so this test
            // alone lets unrelated items through; the rank and diameter checks below pick out the
            // real row and bubble.
            if (item->property("filteredIndex").toInt() == 0 && item->isVisible()) {
                if (item->property("rank").isValid())
                    row = item;
                if (item->property("diameter").isValid())
                    bubble = item;
            }
        }
        return row && bubble;
    }));
    ASSERT_NE(list, nullptr);

    // The pictures without focus are taken with the focus known to be in the search field, so that
    // neither of them already contains a ring.
    find("search")->forceActiveFocus(Qt::TabFocusReason); // the keyboard is elsewhere
    QCoreApplication::processEvents();
    const QImage rowBefore = grab(row);
    const QImage bubbleBefore = grab(bubble);

    list->forceActiveFocus(Qt::TabFocusReason);
    // Polled, because the focus change reaches the picture only once it has been drawn.
    ASSERT_TRUE(waitUntil([&] { return grab(row) != rowBefore; })) << "no focus on the row";
    bubble->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return grab(bubble) != bubbleBefore; }))
        << "no focus on the bubble";
    // The row must return to exactly its first picture, which shows that the ring moved to the
    // bubble and was not merely added there.
    ASSERT_TRUE(waitUntil([&] { return grab(row) == rowBefore; })) << "the row keeps its ring";
}

TEST_F(AccessibilityTest, ACategoryAndWhatTheBadgeCountsAreReadable) {
    TestSupport::TempTree tree;
    tree.file("foto.jpg", 8192);
    tree.file("cancion.mp3", 4096);
    scan(tree.root());
    QQuickItem *row = nullptr;
    QQuickItem *bubble = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem *item : items()) {
            // The row and the bubble of one file share its name; rank tells the row and diameter
            // the bubble. Both must be the picture's, as its category is the one expected below.
            if (item->property("name").toString() != QLatin1String("foto.jpg"))
                continue;
            if (item->property("rank").isValid())
                row = item;
            if (item->property("diameter").isValid())
                bubble = item;
        }
        return row && bubble;
    }));
    EXPECT_TRUE(descriptionOf(row).contains(QStringLiteral("Imágenes")))
        << descriptionOf(row).toStdString();
    EXPECT_TRUE(descriptionOf(bubble).contains(QStringLiteral("Imágenes")));
    QQuickItem *badge = find("badge");
    ASSERT_NE(badge, nullptr);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(badge);
    ASSERT_NE(a, nullptr);
    // The two files of the tree make the name "2"; a bare number says little, so the description
    // has to say what is counted.
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("2"));
    EXPECT_TRUE(a->text(QAccessible::Description).contains(QStringLiteral("Archivos")));
}

TEST_F(AccessibilityTest, OneNameInTwoPlacesIsToldApartByItsFolder) {
    account.tree.file("home/.local/share/Zorblax/state.db", 300000);
    account.tree.file("home/.config/Zorblax/settings.ini", 4000);
    app.screens().shell().setMode(ShellStore::Mode::Junk);
    std::vector<QQuickItem *> rows;
    ASSERT_TRUE(waitUntil([&] {
        rows.clear();
        for (QQuickItem *item : items())
            if (item->property("isSafeForBulk").isValid() && item->isVisible())
                rows.push_back(item);
        return rows.size() == 2;
    }));
    // The rows' own texts stay as for any row: the same name and detail.
    EXPECT_EQ(rows[0]->property("name"), rows[1]->property("name"));
    EXPECT_EQ(rows[0]->property("detail"), rows[1]->property("detail"));
    EXPECT_NE(descriptionOf(rows[0]), descriptionOf(rows[1]));
    // A set makes the order of the rows irrelevant, and two equal folder texts would merge into
    // one entry and fail the comparison below.
    std::set<QString> folders;
    for (QQuickItem *row : rows) {
        // A tooltip is a popup, not a QQuickItem, so it is looked up among the row's child objects
        // and not through items().
        auto *tip = row->findChild<QObject *>(QStringLiteral("folderTip"));
        ASSERT_NE(tip, nullptr);
        folders.insert(tip->property("text").toString());
        EXPECT_TRUE(descriptionOf(row).contains(tip->property("text").toString()));
    }
    EXPECT_EQ(folders,
              (std::set<QString>{QStringLiteral("~/.local/share"), QStringLiteral("~/.config")}));

    // Hovering a row shows where it is; over its reveal button, only the button's tooltip.
    QQuickItem *row = rows.front();
    auto *tip = row->findChild<QObject *>(QStringLiteral("folderTip"));
    QTest::mouseMove(app.window(),
                     row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return tip->property("opened").toBool(); }));
    QQuickItem *reveal = nullptr;
    for (QQuickItem *item : TestSupport::itemsBelow(row))
        if (item->objectName() == QLatin1String("reveal"))
            reveal = item;
    ASSERT_NE(reveal, nullptr);
    QTest::mouseMove(app.window(), TestSupport::centreOf(reveal));
    // Searched again on each poll, so a tooltip created only on hovering is found. It is
    // recognised by its class name, which needs no private Qt header.
    const auto revealTipOpen = [&] {
        for (QObject *t : reveal->findChildren<QObject *>())
            if (t->inherits("QQuickToolTip") && t->property("opened").toBool())
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return revealTipOpen(); }));
    // Awaited separately, as the row's tooltip may still be closing when the button's is already
    // open.
    ASSERT_TRUE(waitUntil([&] { return !tip->property("opened").toBool(); }));
}

TEST(AlertAccessibility, TheWarningSignIsNamed) {
    QString iconName;
    // Kept apart from the name, so a box without any icon is told from one whose icon has no name.
    bool iconSeen = false;
    // Registered before confirm(), which returns only after the box is closed: the handler has to
    // run, and reject the box, while that call is in progress.
    TestSupport::whenNextAlertShows([&](QMessageBox &box) {
        for (const QLabel *label : box.findChildren<QLabel *>()) {
            // The box has text labels too; only the one holding a picture is the sign.
            if (!label->pixmap().isNull()) {
                iconSeen = true;
                iconName = label->accessibleName();
            }
        }
        box.reject();
    });
    LinuxDesktopServices services;
    services.confirm({QStringLiteral("¿Mover “a.txt” a la papelera?"),
                      QString(),
                      {QStringLiteral("Mover a la papelera"), QStringLiteral("Cancelar")}});
    EXPECT_TRUE(iconSeen);
    EXPECT_EQ(iconName, QStringLiteral("Advertencia"));
}

} // namespace
} // namespace moravik

// The File menu as it is drawn: shortcuts beside the commands, an unavailable command faded in
// both appearances, the bar's item highlighted exactly while its menu is open; one button style
// for every button of the three screens; and the keyboard's ring round every focusable control.

#include "app/theme/Appearance.h"
#include "app/MoravikApp.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "JunkAccount.h"
#include "QuickProbe.h"
#include "TempTree.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace moravik {
namespace {

using TestSupport::text;
using TestSupport::waitUntil;

// Runs the whole program in a window and looks its controls up by objectName in the live item
// tree. The helpers that use ASSERT return only from themselves when it fails, and the test that
// called them goes on.
class MenuLookTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestSupport::showMainWindow(app)); }

    void setDark(bool dark) {
        // Changes the Appearance that the QML engine itself holds; a separate object would leave
        // the window's bindings untouched.
        auto *appearance = app.engine().singletonInstance<Appearance *>(
            qmlTypeId("Moravik.Theme", 1, 0, "Appearance"));
        ASSERT_NE(appearance, nullptr);
        appearance->setDark(dark);
    }

    std::vector<QQuickItem *> items() const {
        return TestSupport::itemsBelow(app.window()->contentItem());
    }
    // Gives the first visible match or null. Visibility matters because screens share names:
    // "reveal" and "trash" style buttons are looked up by the same name whichever screen is
    // showing.
    QQuickItem *find(const char *name) const {
        for (QQuickItem *item : items())
            if (item->objectName() == QLatin1String(name) && item->isVisible())
                return item;
        return nullptr;
    }
    QObject *menu() const { return app.window()->findChild<QObject *>(QStringLiteral("fileMenu")); }

    void click(QQuickItem *item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(app.window(), Qt::LeftButton, {}, TestSupport::centreOf(item));
    }
    // As a person does: the pointer goes to "Archivo" and clicks, and stays there.
    void openMenu() {
        QQuickItem *barItem = find("menuBarItem");
        ASSERT_NE(barItem, nullptr);
        QTest::mouseMove(app.window(), TestSupport::centreOf(barItem));
        click(barItem);
        // "opened" turns true only after the menu's opening transition, so its rows are in place.
        // Closing is awaited through "visible", which turns false after the closing one.
        ASSERT_TRUE(waitUntil([&] { return menu()->property("opened").toBool(); }));
    }

    // The menu's rows by their command text.
    std::map<QString, QQuickItem *> commands() const {
        // The values are the text items, not the rows: callers take parentItem() to click or grab
        // the whole row. The map is good only while the menu stays open.
        std::map<QString, QQuickItem *> out;
        for (QQuickItem *item : items())
            if (item->objectName() == QLatin1String("commandText") && item->isVisible())
                out[text(item)] = item;
        return out;
    }
    // Looks among the siblings of the command's text; an empty string means the row shows no
    // shortcut.
    QString shortcutOf(QQuickItem *command) const {
        for (QQuickItem *sibling : command->parentItem()->childItems())
            if (sibling->objectName() == QLatin1String("shortcutText") && sibling->isVisible())
                return text(sibling);
        return {};
    }

    QImage grab(QQuickItem *item) {
        const QImage window = app.window()->grabWindow();
        // The image is in device pixels and the item in points. At a ratio of 2 an item at (10,
        // 20) of 100 by 24 is cut out at (20, 40) with 200 by 48.
        const qreal ratio = window.devicePixelRatio();
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return window.copy(QRectF(r.topLeft() * ratio, r.size() * ratio).toRect());
    }

    // How much of the ring's path, 2 points outside the control's face, is drawn in the theme's
    // blue: round the circle for a bubble, along the straight sides for any other control.
    double ringShare(QQuickItem *control) {
        const QImage window = app.window()->grabWindow();
        const QColor blue = TestSupport::themeColor(control, QStringLiteral("blue"));
        // Adds up the differences of the three channels, so blended edges still count as blue: 30
        // off in each makes 90 and passes, 40 in each makes 120 and does not.
        const auto isBlue = [&](const QPointF &p) {
            const QColor c = window.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
            return std::abs(c.red() - blue.red()) + std::abs(c.green() - blue.green()) +
                       std::abs(c.blue() - blue.blue()) <
                   120;
        };
        const QRectF r = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        // Each place on the path, with the points across the ring's width that may show it
        // there (a thin circle is drawn a little unevenly).
        std::vector<std::vector<QPointF>> path;
        // Having a "diameter" property is what marks a bubble here.
        if (control->property("diameter").isValid()) {
            // 72 places make one every 5 degrees. For a bubble 40 wide the three points of a place
            // lie 21.5, 22 and 22.5 from its centre, and one blue point among them is enough.
            for (int i = 0; i < 72; ++i) {
                const double a = i * 2 * std::numbers::pi / 72;
                std::vector<QPointF> across;
                for (const double out : {1.5, 2.0, 2.5})
                    across.emplace_back(r.center().x() + (r.width() / 2 + out) * std::cos(a),
                                        r.center().y() + (r.width() / 2 + out) * std::sin(a));
                path.push_back(across);
            }
        } else {
            auto *face = control->property("background").value<QQuickItem *>();
            // The curved corners are left out: the radius plus 4, but at most half a side. A
            // control of 100 by 28 with radius 6 gives 10, so 41 places along the top and the
            // bottom and 5 on each side, 92 in all. Without a face the radius counts as 0.
            const double corner = std::min({(face ? face->property("radius").toReal() : 0) + 4,
                                            r.width() / 2, r.height() / 2});
            for (double x = r.left() + corner; x <= r.right() - corner; x += 2) {
                // The two offsets differ because isBlue rounds down to a pixel. With edges at 10
                // and 50, 10 - 2 is pixel 8, covering 8 to 9, and 50 + 1.5 is pixel 51, covering
                // 51 to 52: both lie 1 to 2 points outside the face.
                path.push_back({{x, r.top() - 2}});
                path.push_back({{x, r.bottom() + 1.5}});
            }
            for (double y = r.top() + corner; y <= r.bottom() - corner; y += 2) {
                path.push_back({{r.left() - 2, y}});
                path.push_back({{r.right() + 1.5, y}});
            }
        }
        // What a clipping view around it cuts off (a bubble past the map's edge) is not asked.
        for (QQuickItem *above = control->parentItem(); above; above = above->parentItem())
            if (above->clip()) {
                const QRectF shown =
                    above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
                // The last point of a place is its outermost, so a place is dropped as soon as its
                // outer edge is cut off. Each clipping ancestor is applied in turn.
                std::erase_if(path, [&](const std::vector<QPointF> &across) {
                    return !shown.contains(across.back());
                });
            }
        const auto drawn = std::count_if(path.begin(), path.end(), [&](const auto &across) {
            return std::any_of(across.begin(), across.end(), isBlue);
        });
        // A control cut off entirely has no path left; 0 then fails the check for a ring instead
        // of dividing by zero.
        return path.empty() ? 0 : double(drawn) / double(path.size());
    }

    // `control` shows the ring exactly while the keyboard is on it.
    void expectRing(QQuickItem *control, QQuickItem *elsewhere, const std::string &what) {
        ASSERT_NE(control, nullptr) << what;
        // The focus is moved away first, because the control may still hold it from an earlier
        // step. Tab is given as the reason since Qt Quick Controls shows its visual focus for
        // keyboard reasons, not for a mouse click.
        elsewhere->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(TestSupport::settled(app.window()));
        // The limits leave room for stray blue and uneven edges. Of a bubble's 72 places at most 7
        // may be blue without the keyboard, and at least 65 must be with it.
        EXPECT_LT(ringShare(control), 0.1) << what << ": a ring without the keyboard";
        control->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(TestSupport::settled(app.window()));
        EXPECT_GT(ringShare(control), 0.9) << what;
    }

    // Members are built in this order and destroyed in reverse: the account's places must be set
    // before app starts, and services must outlive the app that is made from it.
    TestSupport::JunkAccount account; // HOME and the XDG places of the test's own
    TestSupport::TempTree tree;
    TestSupport::FakeDesktopServices services;
    MoravikApp app{Services::ofThisComputer(services)};
};

TEST_F(MenuLookTest, TheMenuShowsEachShortcutAndFadesWhatCannotRunInBothAppearances) {
    // Keyed by dark, so the second half can compare each appearance with its own colours and
    // picture from the first.
    std::map<bool, QColor> available;
    std::map<bool, QImage> fadedRow;
    // Without a folder "Analizar" cannot run.
    for (const bool dark : {false, true}) {
        setDark(dark);
        openMenu();
        auto rows = commands();
        ASSERT_TRUE(rows.contains(QStringLiteral("Elegir carpeta…")));
        ASSERT_TRUE(rows.contains(QStringLiteral("Analizar")));
        EXPECT_EQ(shortcutOf(rows[QStringLiteral("Elegir carpeta…")]), QStringLiteral("Ctrl+O"));
        EXPECT_EQ(shortcutOf(rows[QStringLiteral("Analizar")]), QStringLiteral("Ctrl+R"));
        EXPECT_EQ(shortcutOf(rows[QStringLiteral("Abrir an\u00e1lisis\u2026")]),
                  QStringLiteral("Ctrl+Shift+O"));
        EXPECT_EQ(shortcutOf(rows[QStringLiteral("Salir")]), QStringLiteral("Ctrl+Q"));
        available[dark] =
            rows[QStringLiteral("Elegir carpeta…")]->property("color").value<QColor>();
        const auto faded = rows[QStringLiteral("Analizar")]->property("color").value<QColor>();
        EXPECT_NE(available[dark], faded) << (dark ? "dark" : "light");
        EXPECT_LT(faded.alphaF(), 0.5) << "Analizar without a folder looks usable";
        // Kept as a picture too: the colour property alone would not show whether the row is
        // really drawn differently.
        fadedRow[dark] = grab(rows[QStringLiteral("Analizar")]->parentItem());
        QTest::keyClick(app.window(), Qt::Key_Escape);
        // The menu must be gone before the next round, since a click on the bar item of an open
        // menu closes it.
        ASSERT_TRUE(waitUntil([&] { return !menu()->property("visible").toBool(); }));
    }
    // With a folder chosen and scanned, the same row is drawn as available.
    tree.file("a.bin", 4096);
    services.nextFolder = tree.root();
    app.screens().scanStore().chooseFolder();
    // The scan goes on after chooseFolder returns, and "Analizar" is looked at only once it is
    // over.
    ASSERT_TRUE(waitUntil([&] { return !app.screens().scanStore().isScanning(); }));
    for (const bool dark : {false, true}) {
        setDark(dark);
        openMenu();
        auto rows = commands();
        // The expected colour is that of "Elegir carpeta…" in the same appearance, taken when no
        // folder was chosen.
        EXPECT_EQ(rows[QStringLiteral("Analizar")]->property("color").value<QColor>(),
                  available[dark]);
        EXPECT_NE(grab(rows[QStringLiteral("Analizar")]->parentItem()), fadedRow[dark]);
        QTest::keyClick(app.window(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !menu()->property("visible").toBool(); }));
    }
}

enum class Closing { escape, clickElsewhere, command, barItemAgain };

// Each way of closing gets a fixture of its own, and so a fresh window with no highlight left from
// another.
class MenuClosing : public MenuLookTest, public ::testing::WithParamInterface<Closing> {};

TEST_P(MenuClosing, TheBarItemIsHighlightedOnlyWhileItsMenuIsOpen) {
    QQuickItem *barItem = find("menuBarItem");
    ASSERT_NE(barItem, nullptr);
    // Taken before the pointer comes near, so the later comparisons ask for the plain look, with
    // no trace of hovering.
    const QImage closed = grab(barItem);
    openMenu();
    ASSERT_TRUE(waitUntil([&] { return grab(barItem) != closed; })) << "no highlight while open";

    switch (GetParam()) {
    case Closing::escape:
        QTest::keyClick(app.window(), Qt::Key_Escape);
        break;
    case Closing::clickElsewhere:
        // The point must lie inside the window but outside the open menu and the bar item.
        QTest::mouseClick(app.window(), Qt::LeftButton, {}, QPoint(700, 500));
        break;
    case Closing::command: {
        services.nextFolder.reset(); // the chooser is cancelled
        const auto rows = commands();
        ASSERT_TRUE(rows.contains(QStringLiteral("Elegir carpeta…")));
        click(rows.at(QStringLiteral("Elegir carpeta…"))->parentItem());
        break;
    }
    case Closing::barItemAgain:
        click(barItem);
        break;
    }
    ASSERT_TRUE(waitUntil([&] { return !menu()->property("visible").toBool(); }));
    // After Escape or a second click on the bar item the pointer still rests on it, so this also
    // holds that hovering alone draws no highlight.
    ASSERT_TRUE(waitUntil([&] { return grab(barItem) == closed; })) << "still highlighted";
    QTest::mouseMove(app.window(), QPoint(700, 500)); // the pointer leaves: nothing returns
    QCoreApplication::processEvents();
    EXPECT_EQ(grab(barItem), closed);
}

INSTANTIATE_TEST_SUITE_P(Ways, MenuClosing,
                         ::testing::Values(Closing::escape, Closing::clickElsewhere,
                                           Closing::command, Closing::barItemAgain));

// Every Button on the three screens and in the error alert: the theme's rounded face and insets,
// not the toolkit's default box.
TEST_F(MenuLookTest, EveryButtonHasTheThemesFace) {
    std::map<QString, int> seen; // object name -> times met
    // Checks the buttons visible at the moment of the call, so it is called again after each
    // change of screen. A button without a background ends only that call.
    const auto checkButtons = [&](const char *where) {
        for (QQuickItem *item : items()) {
            if (!item->inherits("QQuickButton") || !item->isVisible())
                continue;
            // The names met are compared with a fixed list at the end; without that, a screen
            // showing no buttons would pass unnoticed.
            ++seen[item->objectName()];
            auto *face = item->property("background").value<QQuickItem *>();
            ASSERT_NE(face, nullptr) << where;
            EXPECT_EQ(face->objectName(), QStringLiteral("buttonFace"))
                << where << ": " << item->objectName().toStdString();
            EXPECT_GE(face->property("radius").toReal(), 6) << item->objectName().toStdString();
            EXPECT_GE(item->property("leftPadding").toReal(), 12)
                << item->objectName().toStdString();
            EXPECT_GE(item->height(), 26) << item->objectName().toStdString();
        }
    };
    checkButtons("home");
    app.screens().shell().setMode(ShellStore::Mode::Space);
    QCoreApplication::processEvents();
    checkButtons("welcome");
    const std::string file = tree.file("a.bin", 4096);
    services.nextFolder = tree.root();
    app.screens().scanStore().chooseFolder();
    ASSERT_TRUE(waitUntil([&] { return !app.screens().scanStore().isScanning(); }));
    // With an item selected, the dashboard's buttons that act on it can be checked too.
    app.screens().scanStore().select(0);
    QCoreApplication::processEvents();
    checkButtons("dashboard");
    // Makes the move of this one file fail, and the answer below agrees to the question before it,
    // so that the error alert comes up with its button.
    services.failures[file] = QStringLiteral("No se pudo mover");
    services.answers.push_back(true);
    app.screens().scanStore().moveSelectedToTrash();
    ASSERT_TRUE(waitUntil([&] { return find("errorAccept") != nullptr; }));
    checkButtons("error alert");
    // Closes the alert before the screen is changed underneath it.
    QTest::keyClick(app.window(), Qt::Key_Escape);

    // Gives the junk screen something to offer, so its cleaning buttons appear.
    account.tree.file("home/.cache/thumbnails/a.png", 9000);
    app.screens().shell().setMode(ShellStore::Mode::Junk);
    ASSERT_TRUE(waitUntil([&] { return find("cleanAllSafe") != nullptr; }));
    checkButtons("junk");
    for (const char *name : {"refresh", "headerChooseFolder", "headerStart", "reveal", "trash",
                             "errorAccept", "scanJunk", "cleanAllSafe", "cleanSelected"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(name))) << name;
}

TEST_F(MenuLookTest, EveryFocusableControlShowsTheSameRingInLightAndDark) {
    // Files of close sizes, so the bubbles are many and touch.
    for (int i = 1; i <= 14; ++i)
        tree.file("f" + std::to_string(i) + ".bin", static_cast<std::size_t>(20 + i) * 4096);
    account.tree.file("home/.cache/thumbnails/a.png", 90000);
    ScanStore &store = app.screens().scanStore();
    app.screens().shell().setMode(ShellStore::Mode::Space);
    services.nextFolder = tree.root();
    store.chooseFolder();
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    store.select(0);
    for (const bool dark : {false, true}) {
        const std::string look = dark ? "dark: " : "light: ";
        setDark(dark);
        // The first round ends on the junk screen, so the second must come back here before it
        // looks for these controls.
        app.screens().shell().setMode(ShellStore::Mode::Space);
        ASSERT_TRUE(TestSupport::settled(app.window()));
        // Only lends the focus a place to rest, so that each control is first measured without it;
        // its own ring is not measured.
        QQuickItem *search = find("search");
        for (const char *name :
             {"modeJunk", "category1", "headerChooseFolder", "headerStart", "reveal", "trash"})
            expectRing(find(name), search, look + name);
        int bubbles = 0;
        for (QQuickItem *item : items())
            if (item->property("diameter").isValid() && item->isVisible()) {
                expectRing(item, search,
                           look + "bubble " + item->property("name").toString().toStdString());
                ++bubbles;
            }
        // Keeps the loop above from passing with few or no bubbles: at least 10 must show for the
        // 14 files.
        EXPECT_GE(bubbles, 10);

        app.screens().shell().setMode(ShellStore::Mode::Junk);
        // The junk list is filled some time after the change of mode, and its check box is the
        // sign that a row is there.
        ASSERT_TRUE(waitUntil([&] { return find("check") != nullptr; }));
        ASSERT_TRUE(TestSupport::settled(app.window()));
        // The resting place has to be on the screen now shown, so the search field of the other
        // screen cannot serve here.
        QQuickItem *modeHome = find("modeHome");
        for (const char *name : {"check", "reveal", "scanJunk", "cleanAllSafe", "cleanSelected"})
            expectRing(find(name), modeHome, look + "junk " + name);
    }
}

} // namespace
} // namespace moravik

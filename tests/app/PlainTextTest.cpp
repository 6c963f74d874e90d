// Names, paths, volume labels and error texts on the real views: never read as markup, and kept
// inside the window however long they are.

#include "app/MoravikApp.h"
#include "platform/ui/LinuxDesktopServices.h"
#include "storage/ui/HomeStore.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "BackgroundTasksDone.h"
#include "JunkAccount.h"
#include "NextAlert.h"
#include "QuickProbe.h"
#include "ScriptedOverviewScanner.h"
#include "TempTree.h"

#include <QApplication>
#include <QMessageBox>
#include <QQmlEngine>
#include <QScreen>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace moravik {
namespace {

using TestSupport::itemsBelow;
using TestSupport::text;
using TestSupport::waitUntil;

// Qt's Text.PlainText.
constexpr int kPlainText = 0;

// The tags stay unclosed because a closing tag holds a slash, which a Linux file name cannot
// contain. Each name is therefore a legal one that can be created on disk.
const QString kBold = QStringLiteral("<b>negrita.mp4");
const QString kBreak = QStringLiteral("uno<br>dos.mov");
const QString kHeading = QStringLiteral("<h1>enorme.zip");
const QString kItalicFolder = QStringLiteral("<i>carpeta");

// QQuickText is a private Qt class, so the type is matched by name through the meta-object. Types
// derived from Text in QML match as well.
bool isText(const QQuickItem *item) {
    return item->inherits("QQuickText");
}

// Every text item below `root` whose text contains `needle`.
std::vector<QQuickItem *> textsShowing(QQuickItem *root, const QString &needle) {
    // The match is by substring, so a label that embeds the name in a longer sentence is found
    // too. An item under a hidden parent counts as not visible and is left out.
    std::vector<QQuickItem *> out;
    for (QQuickItem *item : itemsBelow(root))
        if (isText(item) && item->isVisible() && text(item).contains(needle))
            out.push_back(item);
    return out;
}

// Scene coordinates start at the window's top left corner, so the result can be compared with a
// rectangle at (0, 0) of the window's size, and its centre can be clicked.
QRectF sceneRect(const QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Each test gets a fresh account, fake desktop and application, with the main window already
// shown. If the window does not show, the fatal assertion in SetUp keeps the test body from
// running.
class PlainTextWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestSupport::showMainWindow(app)); }

    QQuickItem *root() const { return app.window()->contentItem(); }
    // Rows and bubbles repeat their object names, so for those this gives the first one in the
    // order of itemsBelow. Null means that no such item exists yet, which makes it usable as a
    // waiting condition.
    QQuickItem *find(const QString &name) const {
        for (QQuickItem *item : itemsBelow(root()))
            if (item->objectName() == name)
                return item;
        return nullptr;
    }
    QQuickItem *find(const char *name) const { return find(QString::fromLatin1(name)); }

    // Scans `folder` through the same store call that opens the chooser; the fake desktop answers
    // with nextFolder, which must be set first. The end of the scan is not enough for the tests,
    // as the bubbles are built from its result, hence the second wait. ASSERT macros require the
    // void return type.
    void scanSpaceMap(const std::string &folder) {
        app.screens().shell().setMode(ShellStore::Mode::Space);
        services.nextFolder = folder;
        app.screens().scanStore().chooseFolder();
        ASSERT_TRUE(waitUntil([&] { return !app.screens().scanStore().isScanning(); }));
        ASSERT_TRUE(waitUntil([&] { return find("bubbleName") != nullptr; }));
    }

    // The order of these members matters. The account must be in place before the application is
    // built, and because members are destroyed in reverse, it is removed last, after the
    // application and its tasks.
    TestSupport::JunkAccount account; // HOME and the XDG places of the test's own
    TestSupport::BackgroundTasksDone tasksDone; // the app goes first, then its tasks end
    TestSupport::FakeDesktopServices services;
    MoravikApp app{Services::ofThisComputer(services)};
};

TEST_F(PlainTextWindowTest, FileAndFolderNamesAreShownAsWrittenInRowsBubblesAndTheDetailBar) {
    TestSupport::TempTree tree;
    const std::string folder = "<i>carpeta";
    // The sizes are 12288, 8192, 4096 and 4096 bytes, which puts the heading at index 0 for the
    // selection below. The tie between the last two does no harm, since rows are looked up by
    // their text.
    tree.file(folder + "/" + kHeading.toStdString(), 3 * 4096);
    tree.file(folder + "/" + kBold.toStdString(), 2 * 4096);
    tree.file(folder + "/" + kBreak.toStdString(), 1 * 4096);
    tree.file(folder + "/corriente.bin", 1 * 4096);
    // The marked folder itself is scanned, not its parent, so that its name appears as the scanned
    // place in the subtitle and in the rows.
    scanSpaceMap(tree.path(folder));
    app.screens().scanStore().select(0); // the heading, the largest

    // Which labels show each name, by their object names.
    std::map<QString, std::set<QString>> shownIn;
    for (const QString &name : {kHeading, kBold, kBreak, kItalicFolder}) {
        for (QQuickItem *label : textsShowing(root(), name)) {
            shownIn[name].insert(label->objectName());
            EXPECT_EQ(label->property("textFormat").toInt(), kPlainText)
                << label->objectName().toStdString() << ": " << name.toStdString();
            // Markup would drop the tags; a break would add a line.
            EXPECT_GE(label->property("lineCount").toInt(), 1);
            // A label that may wrap can rightly have several lines, so the line count is checked
            // just for those limited to one.
            if (label->property("maximumLineCount").toInt() == 1) {
                EXPECT_EQ(label->property("lineCount").toInt(), 1) << name.toStdString();
            }
        }
    }
    // The loop above checks nothing for a name that no label shows. These expectations make such a
    // name fail, and tie each one to the places where it must appear.
    for (const QString &name : {kHeading, kBold, kBreak}) {
        EXPECT_TRUE(shownIn[name].contains(QStringLiteral("rowName"))) << name.toStdString();
        EXPECT_TRUE(shownIn[name].contains(QStringLiteral("bubbleName"))) << name.toStdString();
    }
    EXPECT_TRUE(shownIn[kHeading].contains(QStringLiteral("detailName")));
    EXPECT_TRUE(shownIn[kItalicFolder].contains(QStringLiteral("subtitle")));
    EXPECT_TRUE(shownIn[kItalicFolder].contains(QStringLiteral("rowFolder")));

    // A heading drawn as markup would be taller than an ordinary name in the next row.
    QQuickItem *heading = nullptr;
    QQuickItem *ordinary = nullptr;
    for (QQuickItem *label : itemsBelow(root())) {
        if (label->objectName() != QLatin1String("rowName"))
            continue;
        if (text(label) == kHeading)
            heading = label;
        if (text(label) == QLatin1String("corriente.bin"))
            ordinary = label;
    }
    ASSERT_TRUE(heading && ordinary);
    // The implicit height is what the label asks of the layout and the content height is what its
    // text takes up. Both must agree with the ordinary row.
    EXPECT_EQ(heading->implicitHeight(), ordinary->implicitHeight());
    EXPECT_EQ(heading->property("contentHeight").toReal(),
              ordinary->property("contentHeight").toReal());
}

TEST_F(PlainTextWindowTest, ABubbleTooltipIsPlainAndStaysNarrowForAVeryDeepPath) {
    TestSupport::TempTree tree;
    // A path of about 3,800 characters: fifteen folders of 250.
    std::string deep;
    // Each folder name has 249 letters plus the slash, under Linux's limit of 255 bytes for a
    // name. The fifteen give 3,750 characters, and with the file name and the root the path still
    // fits the limit of 4,096.
    for (int i = 0; i < 15; ++i)
        deep += std::string(249, static_cast<char>('a' + i)) + "/";
    tree.file(deep + kBold.toStdString(), 4096);
    scanSpaceMap(tree.root());

    QQuickItem *bubble = nullptr;
    // The bubble is recognised by two properties it declares, since property() gives an invalid
    // value for one that does not exist. The tree holds a single file.
    for (QQuickItem *item : itemsBelow(root()))
        if (item->property("diameter").isValid() && item->property("showsName").isValid())
            bubble = item;
    ASSERT_NE(bubble, nullptr);
    const QPointF centre = bubble->mapToScene(QPointF(bubble->width() / 2, bubble->height() / 2));
    QTest::mouseMove(app.window(), centre.toPoint());
    // A popup is a QObject but not an item, so the walk over items cannot return it and findChild
    // is used.
    auto *tip = bubble->findChild<QObject *>(QStringLiteral("bubbleTip"));
    ASSERT_NE(tip, nullptr);
    // `opened` turns true once any opening transition has ended, so the sizes read below are the
    // final ones.
    ASSERT_TRUE(waitUntil([&] { return tip->property("opened").toBool(); }));
    auto *label = tip->property("contentItem").value<QQuickItem *>();
    ASSERT_NE(label, nullptr);
    // Just the end of the text is compared, which leaves the tooltip free to shorten the folders
    // before the file name.
    EXPECT_TRUE(text(label).endsWith(kBold));
    EXPECT_EQ(label->property("textFormat").toInt(), kPlainText);
    const QRectF window(0, 0, app.window()->width(), app.window()->height());
    EXPECT_LE(tip->property("width").toReal(), 420);
    EXPECT_LT(tip->property("height").toReal(), window.height() / 3);
    EXPECT_TRUE(window.contains(sceneRect(label))) << "the tooltip leaves the window";
}

TEST_F(PlainTextWindowTest, AThirtyOneThousandCharacterErrorKeepsItsReasonAndAceptarInTheWindow) {
    TestSupport::TempTree tree;
    const std::string file = tree.file("grande.bin", 4096);
    scanSpaceMap(tree.root());
    app.screens().scanStore().select(0);
    const QString reason = QStringLiteral("File name too long");
    // The reason comes last, after 31,000 filler letters, so cutting the tail would lose it. The
    // whole message has 31,040 characters.
    const QString message = QStringLiteral("Error al mover “<b>") +
                            QString(31000, QLatin1Char('x')) + QStringLiteral("”: ") + reason;
    // The failure is keyed by the path that the tree returned, and the answer is queued for the
    // confirmation. Both must be in place before the move is requested.
    services.failures[file] = message;
    services.answers.push_back(true);
    app.screens().scanStore().moveSelectedToTrash();

    auto *alert = app.window()->findChild<QObject *>(QStringLiteral("errorAlert"));
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    // These are looked up after the alert has opened, because a popup's items join the window's
    // overlay when it is shown.
    QQuickItem *errorText = find("errorText");
    QQuickItem *scroll = find("errorScroll");
    QQuickItem *accept = find("errorAccept");
    ASSERT_TRUE(errorText && scroll && accept);
    EXPECT_EQ(errorText->property("textFormat").toInt(), kPlainText);
    EXPECT_TRUE(text(errorText).startsWith(QStringLiteral("Error al mover “<b>xxx")));
    EXPECT_TRUE(text(errorText).endsWith(reason));
    // With both ends intact and fewer than 1,000 of the 31,040 characters left, the text must have
    // been cut in its middle.
    EXPECT_LT(text(errorText).size(), 1000);

    const QRectF window(0, 0, app.window()->width(), app.window()->height());
    // The background item stands for the frame of the alert, as the popup itself has no scene
    // rectangle.
    auto *popupItem = alert->property("background").value<QQuickItem *>();
    ASSERT_NE(popupItem, nullptr);
    EXPECT_TRUE(window.contains(sceneRect(popupItem)));
    EXPECT_TRUE(window.contains(sceneRect(accept)));
    // The whole text fits its box: the reason at its end is in view without scrolling.
    EXPECT_LE(errorText->height(), scroll->height() + 1);
    EXPECT_TRUE(window.contains(sceneRect(errorText)));

    QTest::mouseClick(app.window(), Qt::LeftButton, {}, sceneRect(accept).center().toPoint());
    // `visible` stays true until a closing transition has ended, whereas `opened` drops at its
    // start.
    ASSERT_TRUE(waitUntil([&] { return !alert->property("visible").toBool(); }));
    EXPECT_TRUE(app.screens().scanStore().errorMessage().isEmpty());
}

TEST_F(PlainTextWindowTest, JunkNamesAreShownAsWritten) {
    account.tree.file("home/.cache/<b>negrita/blob", 20000);
    account.tree.file("home/.local/share/uno<br>dos/state", 20000);
    app.screens().shell().setMode(ShellStore::Mode::Junk);
    ASSERT_TRUE(waitUntil([&] {
        return !textsShowing(root(), QStringLiteral("<b>negrita")).empty() &&
               !textsShowing(root(), QStringLiteral("uno<br>dos")).empty();
    }));
    // The wait above guarantees at least one label for each name, so neither inner loop is empty.
    // Here all labels found must keep to one line.
    for (const QString &name : {QStringLiteral("<b>negrita"), QStringLiteral("uno<br>dos")}) {
        for (QQuickItem *label : textsShowing(root(), name)) {
            EXPECT_EQ(label->property("textFormat").toInt(), kPlainText)
                << label->objectName().toStdString();
            EXPECT_EQ(label->property("lineCount").toInt(), 1);
        }
    }
}

// The confirmation alert of the desktop, for a name of 255 letters and no space.
TEST(PlainTextAlertTest, TheConfirmationOfALongNameFitsTheScreen) {
    // These are copied out of the box while it is shown, because they are read after confirm() has
    // returned.
    QRect boxFrame;
    QString shownText;
    // The callback is set up before confirm(), which waits for an answer; rejecting the box from
    // inside lets it return.
    TestSupport::whenNextAlertShows([&](QMessageBox &box) {
        boxFrame = box.frameGeometry();
        shownText = box.text();
        box.reject();
    });
    // 251 letters and the four of the extension make 255, the longest name Linux allows.
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".bin");
    LinuxDesktopServices services;
    services.confirm({QStringLiteral("¿Mover “") + name + QStringLiteral("” a la papelera?"),
                      QStringLiteral("Moravik nunca borra archivos sin esta confirmación."),
                      {QStringLiteral("Mover a la papelera"), QStringLiteral("Cancelar")}});
    // A null frame means that the callback did not run, so there would be nothing to measure.
    ASSERT_FALSE(boxFrame.isNull());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QMessageBox keeps a wrapped text to about half the screen; unwrapped, the name alone
    // would be wider than the screen.
    EXPECT_LE(boxFrame.width(), screen.width() * 2 / 3);
    QString readable = shownText;
    // U+200B is the zero-width space, which allows a line break without being seen.
    readable.remove(QChar(0x200B));
    EXPECT_TRUE(readable.contains(name)); // the whole name, only with places to break
}

// The home screen's volume cards, with scripted volumes.
TEST(PlainTextHomeTest, AVolumeLabelIsShownAsWritten) {
    TestSupport::ScriptedOverviewScanner script;
    // The other scripted volume keeps its name and serves as the measure for an ordinary label's
    // height.
    script.volumes[1].name = "<h1>enorme";
    HomeStore store(script.scanner());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    {
        // The inner block destroys the view before the engine and the store it uses.
        QQuickView view(&engine, nullptr);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Initial properties must be set before setSource(), which creates the root object.
        view.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}});
        view.setSource(QUrl(QStringLiteral("qrc:/Moravik/Storage/HomeView.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(900, 2000);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        std::vector<QQuickItem *> names;
        ASSERT_TRUE(waitUntil([&] {
            // The condition runs many times, so the list is emptied on each try; otherwise labels
            // from earlier tries would add up.
            names.clear();
            for (QQuickItem *item : itemsBelow(view.rootObject()))
                if (item->objectName() == QLatin1String("volumeName"))
                    names.push_back(item);
            return names.size() == 2;
        }));
        // The cards may come in either order. If neither shows the marked name, the comparison of
        // its text below fails.
        QQuickItem *marked = text(names[0]) == QLatin1String("<h1>enorme") ? names[0] : names[1];
        QQuickItem *other = marked == names[0] ? names[1] : names[0];
        EXPECT_EQ(text(marked), QStringLiteral("<h1>enorme"));
        EXPECT_EQ(marked->property("textFormat").toInt(), kPlainText);
        EXPECT_EQ(marked->implicitHeight(), other->implicitHeight());
        script.gate->open();
    }
    // Waits without a time limit, so that no pool task is still running when the store and the
    // script are destroyed.
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
} // namespace moravik

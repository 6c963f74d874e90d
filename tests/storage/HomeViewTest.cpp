// The home screen as the user meets it, on the offscreen platform: in the window with a fixture
// home folder and the real measurement, and on its own with a scripted store (no volumes, a
// store that already holds volumes, the bar's pixels, the legend's columns).

#include "platform/ui/WorkQueues.h"
#include "common/Formatters.h"
#include "app/theme/Appearance.h"
#include "app/MoravikApp.h"
#include "storage/ui/HomeStore.h"

#include "Gate.h"
#include "ScriptedOverviewScanner.h"

#include "FakeDesktopServices.h"
#include "IsolatedAccount.h"
#include "TempTree.h"
#include "TrashInspection.h"
#include "EventLoop.h"
#include "QuickProbe.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <gio/gio.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace moravik {
namespace {

using TestSupport::collect;
using TestSupport::text;
using TestSupport::themeColor;
using TestSupport::waitUntil;

using TestSupport::TempTree;

// Items below `root` by object name; delegates are found only in the visual tree.
QQuickItem *find(QQuickItem *root, const QString &name) {
    // Walks the visual tree into a flat list and returns the first match in that order, or null.
    // The pointer belongs to the scene and dies with its screen, so it must be looked up again
    // after a change of screen.
    std::vector<QQuickItem *> all;
    collect(root, all);
    for (QQuickItem *item : all)
        if (item->objectName() == name)
            return item;
    return nullptr;
}

QQuickItem *find(QQuickItem *root, const char *name) {
    return find(root, QString::fromLatin1(name));
}

// Lets a missing card pass through as null instead of searching below a null item.
QQuickItem *child(QQuickItem *card, const char *name) {
    return card ? find(card, name) : nullptr;
}

// The seven kinds in their fixed order, with the colour each must have.
const struct {
    // Holds accents in UTF-8 and is decoded with fromUtf8; the colour and icon names are plain
    // ASCII and go through fromLatin1.
    const char *label;
    // A name in the theme, resolved to the actual colour through themeColor.
    const char *color;
    const char *icon;
} kLegend[] = {
    {"Música", "pink", "music.note"},
    {"Vídeos", "purple", "film.fill"},
    {"Imágenes", "blue", "photo.fill"},
    {"Documentos", "orange", "doc.fill"},
    {"Descargas", "mint", "arrow.down.circle.fill"},
    {"Aplicaciones", "red", "square.grid.2x2.fill"},
    {"Sistema y otros", "gray", "gearshape.2.fill"},
};

// ---------------------------------------------------------------------------------------------
// In the window, with the real store and a home folder of known files.

class HomeWindowTest : public ::testing::Test {
protected:
    // The members, the app included, are built before this runs, so HOME is switched here before
    // open() loads the window and the first measurement begins. The paths are kept because the
    // expected sizes are read back from the files on disk.
    void SetUp() override {
        const char *home = std::getenv("HOME");
        savedHome = home ? home : "";
        ::setenv("HOME", tree.root().c_str(), 1);
        music = tree.file("Music/maqueta.wav", 300'000);
        videos = tree.file("Videos/boda.mp4", 700'000);
        pictures = tree.file("Pictures/playa.jpg", 200'000);
        documents = tree.file("Documents/tesis.pdf", 120'000);
        // Counted with the documents: the legend test adds this file to the Documents card.
        desktop = tree.file("Desktop/notas.txt", 40'000);
        downloads = tree.file("Downloads/debian.iso", 900'000);
        tree.file("Music/.oculto.wav", 500'000); // hidden: not counted
    }
    void TearDown() override {
        // Every measurement finishes before the folders go.
        categoriesGate->open();
        // There is no window when load() failed.
        if (app.window())
            app.window()->close();
        // Would wait forever for a worker held at the gate, so the gate is opened first. HOME is
        // put back after this, when no background task can still be reading it.
        WorkQueues::waitForBackgroundTasks();
        // Delivers the results that the workers posted while the app still exists to receive them.
        QCoreApplication::processEvents();
        ::setenv("HOME", savedHome.c_str(), 1);
    }

    // Loads the window without showing it, so a test can look at the screen before the event loop
    // has run. A fatal assertion here ends this helper, not the test that called it.
    void open() {
        ASSERT_TRUE(app.load());
        app.window()->resize(1280, 800);
    }
    void show() {
        app.activate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window()));
    }

    // For tests that read geometry or visibility after a change, which must not look at a
    // half-finished layout.
    void settle() { ASSERT_TRUE(TestSupport::settled(app.window())); }

    QQuickItem *root() const { return app.window()->contentItem(); }
    // The current screen is the item of a loader. It is null while the loader is missing or holds
    // nothing, and a different object after the screen was left and opened again.
    QQuickItem *screen() const {
        auto *loader = find(root(), "transientScreen");
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }
    // Asks the current screen for its store on every call, because a new screen brings a new
    // store. Keep the pointer no longer than the screen lives.
    HomeStore *homeStore() const {
        QQuickItem *s = screen();
        return s ? s->property("store").value<HomeStore *>() : nullptr;
    }

    TempTree tree;
    std::string savedHome;
    std::string music, videos, pictures, documents, desktop, downloads;
    TestSupport::FakeDesktopServices services;
    // A test that must see the screen while it measures holds the categories at this gate.
    std::shared_ptr<TestSupport::Gate> categoriesGate = std::make_shared<TestSupport::Gate>();
    // False by default, so in the other tests the measurement runs straight past the gate. It is
    // atomic because the test sets it and the worker reads it.
    std::shared_ptr<std::atomic<bool>> holdCategories = std::make_shared<std::atomic<bool>>(false);
    // Must stay declared after the services, the gate and the flag: members are initialised in
    // order of declaration, and withHeldCategories copies the last two into its callback. It is
    // also destroyed before them.
    MoravikApp app{withHeldCategories(Services::ofThisComputer(services))};

private:
    Services withHeldCategories(Services s) {
        // The capture copies the real measurement before the assignment replaces it, so the
        // wrapper calls the real one and not itself.
        s.overview.categories = [measure = s.overview.categories, gate = categoriesGate,
                                 hold = holdCategories](const std::optional<VolumeInfo> &main,
                                                        std::stop_token stop) {
            if (*hold)
                gate->pass();
            // The measurement behind the gate is the real one, on the files of the fixture's home
            // folder.
            return measure(main, stop);
        };
        return s;
    }
};

TEST_F(HomeWindowTest, OpensOnInicioMeasuringWithRefreshDisabledUntilTheMeasurementEnds) {
    *holdCategories = true;
    // Loading the window starts the measurement, so the hold had to be set before this.
    open();
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->objectName(), QStringLiteral("homeScreen"));
    HomeStore *store = homeStore();
    ASSERT_NE(store, nullptr);
    // The volumes come first, read on the worker; the categories are held at the gate.
    ASSERT_TRUE(store->isScanning());
    // The hold covers only the categories, so the volumes still arrive and the scan stays in this
    // middle state for as long as the test needs.
    ASSERT_TRUE(waitUntil([&] { return !store->volumeList().empty(); }));
    ASSERT_TRUE(store->isScanning());
    EXPECT_EQ(store->volumeList().front().path, "/");

    auto *refresh = find(root(), "refresh");
    auto *measuring = find(root(), "measuring");
    ASSERT_NE(refresh, nullptr);
    ASSERT_NE(measuring, nullptr);
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_TRUE(measuring->isVisible());
    struct Seen {
        bool refreshEnabled;
        bool measuringVisible;
    };
    // What the screen shows at the moment of a signal. The slots below are connected after the
    // screen was loaded, and the checks rely on the screen having reacted by the time they look.
    std::vector<Seen> atCategories, atChange;
    const auto look = [&] { return Seen{refresh->isEnabled(), measuring->isVisible()}; };
    QObject::connect(store, &HomeStore::categoriesChanged, [&] { atCategories.push_back(look()); });
    QObject::connect(store, &HomeStore::isScanningChanged, [&] { atChange.push_back(look()); });

    EXPECT_EQ(text(refresh), QStringLiteral("Actualizar"));
    EXPECT_EQ(text(find(root(), "measuringText")),
              QStringLiteral("Calculando tamaños… Puede tardar unos minutos"));
    // The start-up volume's card is there while the categories are measured, below the
    // progress line.
    auto *card = find(root(), "volumeCard0");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(child(card, "volumeIcon")->property("symbol").toString(),
              QStringLiteral("internaldrive.fill"));
    show();
    // Positions are compared in scene coordinates because the two items may have different
    // parents.
    EXPECT_LT(measuring->mapToScene({}).y(), card->mapToScene({}).y());

    categoriesGate->open();
    ASSERT_TRUE(waitUntil([&] { return !store->isScanning(); }));
    // The new sizes arrive while the screen still says it measures; both end together.
    ASSERT_EQ(atCategories.size(), 1u);
    // One change so far, from scanning to idle: the start of the scan came before the slot was
    // connected.
    ASSERT_EQ(atChange.size(), 1u);
    EXPECT_FALSE(atCategories[0].refreshEnabled);
    EXPECT_TRUE(atCategories[0].measuringVisible);
    EXPECT_TRUE(atChange[0].refreshEnabled);
    EXPECT_FALSE(atChange[0].measuringVisible);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_FALSE(measuring->isVisible());

    // "Actualizar" measures again, with the same screen and store. The click runs the event
    // loop, so the measurement may end before it returns: each state is looked at as it comes.
    QTest::mouseClick(app.window(), Qt::LeftButton, {},
                      refresh->mapToScene({refresh->width() / 2, refresh->height() / 2}).toPoint());
    // The second round adds two changes, its start and its end, to the one already recorded: 1 + 2
    // = 3. Waiting for the count matters, since the store is idle both before the click takes
    // effect and after the round.
    ASSERT_TRUE(waitUntil([&] { return atChange.size() == 3 && !store->isScanning(); }));
    EXPECT_FALSE(atChange[1].refreshEnabled);
    EXPECT_TRUE(atChange[1].measuringVisible);
    EXPECT_TRUE(atChange[2].refreshEnabled);
    EXPECT_FALSE(atChange[2].measuringVisible);
    EXPECT_EQ(atCategories.size(), 2u);
    // Refreshing keeps the store; a new one comes with a new screen.
    EXPECT_EQ(homeStore(), store);
}

// The desktop asks for reduced motion: the measuring bar stands still, and sweeps again when the
// desktop lets it.
TEST_F(HomeWindowTest, WithReducedMotionTheMeasuringBarStandsStill) {
    open();
    // The instance must be the one that the engine gives to the QML code, or setting it would not
    // reach the screen.
    auto *appearance = app.engine().singletonInstance<Appearance *>(
        qmlTypeId("Moravik.Theme", 1, 0, "Appearance"));
    ASSERT_NE(appearance, nullptr);
    HomeStore *store = homeStore();
    ASSERT_TRUE(store && store->isScanning()); // the result waits for the event loop
    // Looked up as a QObject in the object tree, because find() returns visual items only.
    auto *sweep = screen()->findChild<QObject *>(QStringLiteral("sweep"));
    ASSERT_NE(sweep, nullptr);
    // Goes both ways: from moving to still, back to moving, and to still once more. No events are
    // processed in between, so the store is still measuring and the bar stays on screen.
    for (const bool reduced : {true, false, true}) {
        appearance->setReducedMotion(reduced);
        EXPECT_EQ(sweep->property("running").toBool(), !reduced);
        EXPECT_EQ(find(root(), "measuringStill")->isVisible(), reduced);
        EXPECT_EQ(find(root(), "measuringSweep")->isVisible(), !reduced);
    }
    EXPECT_TRUE(find(root(), "measuring")->isVisible());
}

TEST_F(HomeWindowTest, TheLegendShowsTheHomeFoldersCategoriesInOrderWithTheirColours) {
    open();
    show();
    // Also checks the store for null, so a screen that never loads ends as a failed wait and not
    // as a crash.
    ASSERT_TRUE(waitUntil([&] { return homeStore() && !homeStore()->isScanning(); }));
    settle();
    // Expected sizes come from the space allocated on disk, not from the lengths written above,
    // because files take whole blocks. The hidden file in Music is not added.
    const QString expected[] = {
        Formatters::size(TestSupport::allocatedBytes(music)),
        Formatters::size(TestSupport::allocatedBytes(videos)),
        Formatters::size(TestSupport::allocatedBytes(pictures)),
        Formatters::size(TestSupport::allocatedBytes(documents) +
                         TestSupport::allocatedBytes(desktop)),
        Formatters::size(TestSupport::allocatedBytes(downloads)),
    };
    std::vector<double> tops;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(kLegend[i].label);
        auto *card = find(root(), QStringLiteral("categoryCard%1").arg(i));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(text(child(card, "categoryLabel")), QString::fromUtf8(kLegend[i].label));
        EXPECT_EQ(child(card, "categoryIcon")->property("symbol").toString(),
                  QString::fromLatin1(kLegend[i].icon));
        // Resolved through the card, so the expected colour belongs to the theme in force where
        // the card is shown.
        const QColor color = themeColor(card, QString::fromLatin1(kLegend[i].color));
        EXPECT_EQ(card->property("color").value<QColor>(), color);
        EXPECT_EQ(child(card, "categoryIcon")->property("color").value<QColor>(), color);
        // The last two categories depend on the machine that runs the test, so their sizes have no
        // expected value here.
        if (i < 5) {
            EXPECT_EQ(text(child(card, "categorySize")), expected[i]);
        }
        tops.push_back(card->mapToScene({}).y());
    }
    // Filled row by row: a later card never sits above an earlier one.
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
}

// Every entry below the files/ folders of the user's Trashes on `volumes` and at home, links not
// followed, each (device, inode) once: counted without GIO.
std::int64_t independentTrashCount(const std::vector<VolumeInfo> &volumes) {
    // Starts with the home Trash. Folders that do not exist on a volume may be listed too.
    std::vector<std::string> folders{TestSupport::trashFolder() + "/files"};
    const std::string uid = std::to_string(::getuid());
    for (const auto &v : volumes) {
        folders.push_back(v.path + "/.Trash-" + uid + "/files");
        struct stat st {};
        // A shared .Trash counts only when it is a real directory with the sticky bit. lstat is
        // used so that a symbolic link in its place is not taken for one.
        if (::lstat((v.path + "/.Trash").c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            (st.st_mode & S_ISVTX))
            folders.push_back(v.path + "/.Trash/" + uid + "/files");
    }
    // Shared by every folder, so a file linked from two of them, or a folder reached through two
    // listed paths, is added once.
    std::set<std::pair<dev_t, ino_t>> seen;
    std::int64_t sum = 0;
    for (const auto &folder : folders)
        sum += TestSupport::allocatedBytesOnce(folder, seen);
    return sum;
}

TEST_F(HomeWindowTest, TheTrashCardShowsWhatTheHomeTrashHoldsAndWhenItComesBack) {
    // Moved to the Trash as the screens move them: a file and a folder of files.
    tree.file("Music/album-viejo/01.flac", 250'000);
    tree.file("Music/album-viejo/.portada.jpg", 30'000);
    for (const std::string &path :
         {tree.file("Documents/informe-viejo.pdf", 400'000), tree.path("Music/album-viejo")}) {
        // This call hands over a reference, released below once the file has been moved.
        GFile *file = g_file_new_for_path(path.c_str());
        ASSERT_TRUE(g_file_trash(file, nullptr, nullptr)) << path;
        g_object_unref(file);
    }
    // The files are already in the Trash when the window loads, so the first measurement finds
    // them.
    open();
    HomeStore *store = homeStore();
    ASSERT_NE(store, nullptr);
    auto *card = find(root(), "trashCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(text(child(card, "trashTitle")), QStringLiteral("Papelera"));
    show();
    // Waits for the Trash's own result. The end of the category scan would not be enough, as the
    // two finish independently.
    ASSERT_TRUE(waitUntil([&] { return store->trashSize().has_value(); }));
    settle();
    // Uses the store's own list of volumes, so both counts look in the same places.
    const std::int64_t expected = independentTrashCount(store->volumeList());
    // The trashed files alone hold 400,000 + 250,000 + 30,000 bytes, the hidden picture included.
    // This keeps the comparison below from passing on two empty counts.
    EXPECT_GT(expected, 680'000);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(text(child(card, "trashSize")), Formatters::size(expected));
    EXPECT_EQ(text(child(card, "trashNote")),
              QStringLiteral("Este espacio vuelve a quedar libre cuando vacías la papelera desde "
                             "el gestor de archivos."));
    EXPECT_FALSE(child(card, "trashLeftOut")->isVisible());
    EXPECT_EQ(child(card, "trashIcon")->property("symbol").toString(),
              QStringLiteral("trash.fill"));
    // Between the volume cards and the category heading.
    EXPECT_LT(find(root(), "volumeCard0")->mapToScene({}).y(), card->mapToScene({}).y());
    EXPECT_LT(card->mapToScene({}).y(), find(root(), "homeHeading")->mapToScene({}).y());
    // An attached property such as Accessible.description cannot be read with property(), so it is
    // evaluated as an expression in the card's own QML context.
    QQmlExpression describe(qmlContext(card), card, QStringLiteral("Accessible.description"));
    const QString description = describe.evaluate().toString();
    // Checks just the beginning, so the words that follow the size can change without breaking
    // this test.
    EXPECT_TRUE(description.startsWith(QStringLiteral("Papelera: ") + Formatters::size(expected)))
        << description.toStdString();
}

TEST_F(HomeWindowTest, LeavingAndComingBackMeasuresAgainWithANewStore) {
    open();
    // QPointers turn null when their object is deleted, which is how the test sees that leaving
    // the screen destroyed both the screen and its store.
    QPointer<QQuickItem> first = screen();
    QPointer<HomeStore> firstStore = homeStore();
    ASSERT_TRUE(firstStore);
    // Left while it measures (its result is posted, and the loop has not run yet): the old
    // measurement finishes unseen.
    ASSERT_TRUE(firstStore->isScanning());
    app.screens().shell().setMode(ShellStore::Mode::Space);
    show();
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(firstStore.isNull());

    app.screens().shell().setMode(ShellStore::Mode::Home);
    // Asked for right after the switch, without running the event loop: the new screen and its
    // store must exist at once.
    HomeStore *second = homeStore();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isScanning());
    ASSERT_TRUE(waitUntil([&] { return !second->isScanning(); }));
    EXPECT_FALSE(second->volumeList().empty());
    // Lets the first store's measurement finish as well, so a late result from it would have
    // arrived before the final checks.
    WorkQueues::waitForBackgroundTasks();
    settle();
    EXPECT_EQ(homeStore(), second);
    EXPECT_FALSE(find(root(), "measuring")->isVisible());
}

// ---------------------------------------------------------------------------------------------
// The view on its own, with a scripted store.

// A second volume three quarters full, so its card shows non-trivial figures.
TestSupport::ScriptedOverviewScanner scripted() {
    TestSupport::ScriptedOverviewScanner s;
    // Of 64 GB, 16 available leave 48 used, which is 75%.
    s.volumes[1].available = 16'000'000'000;
    return s;
}

class HomeViewTest : public ::testing::Test {
protected:
    // Lets the engine find the application's QML modules among the compiled-in resources.
    HomeViewTest() { engine.addImportPath(QStringLiteral("qrc:/")); }
    // The store is a local of the test body and is gone by now, though its workers may still run.
    // Some tests leave a gate closed, so both are opened before the wait for background tasks. The
    // view is dropped before the engine it uses.
    ~HomeViewTest() override {
        script.gate->open();
        script.trashGate->open();
        view.reset();
        WorkQueues::waitForBackgroundTasks();
        QCoreApplication::processEvents();
    }

    // Shows a HomeView on `store`, `width` points wide (tall enough that nothing scrolls).
    void show(HomeStore &store, int width = 900) {
        view = std::make_unique<QQuickView>(&engine, nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // Has to come before setSource, which creates the root object with these properties.
        view->setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}});
        view->setSource(QUrl(QStringLiteral("qrc:/Moravik/Storage/HomeView.qml")));
        // Stops here with the first QML error, since rootObject() would be null afterwards.
        ASSERT_EQ(view->status(), QQuickView::Ready)
            << view->errors().value(0).toString().toStdString();
        view->resize(width, 2000);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
    }

    // Waits for the volumes and the categories. The Trash may still be measuring when this
    // returns.
    void waitIdle(HomeStore &store) {
        ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
        settle();
    }

    void settle() { ASSERT_TRUE(TestSupport::settled(view.get())); }

    QQuickItem *root() const { return view->rootObject(); }

    QQmlEngine engine;
    // Tests change the script's sizes, volumes or Trash before they build a store from scanner().
    TestSupport::ScriptedOverviewScanner script = scripted();
    std::unique_ptr<QQuickView> view;
};

TEST_F(HomeViewTest, ShowingTheScreenWhileItsStoreHasVolumesStartsNoMeasurement) {
    script.gate->open();
    HomeStore store(script.scanner());
    store.refresh();
    waitIdle(store);
    // The measurement that filled the store; the same count after the view is shown proves that
    // showing it added none.
    ASSERT_EQ(*script.measureCalls, 1);
    show(store);
    EXPECT_FALSE(store.isScanning());
    EXPECT_EQ(*script.measureCalls, 1);
    EXPECT_FALSE(find(root(), "measuring")->isVisible());
    EXPECT_TRUE(find(root(), "refresh")->isEnabled());
}

TEST_F(HomeViewTest, ShowingTheScreenWithAnEmptyStoreMeasures) {
    HomeStore store(script.scanner());
    show(store);
    // The test never calls refresh(): showing the view on an empty store started this.
    EXPECT_TRUE(store.isScanning());
    EXPECT_TRUE(find(root(), "measuring")->isVisible());
    EXPECT_FALSE(find(root(), "refresh")->isEnabled());
    // The volume cards come while the sizes are still being measured: the bar is empty
    // and every legend card shows the size of 0 bytes.
    ASSERT_TRUE(waitUntil([&] { return find(root(), "volumeCard1") != nullptr; }));
    // The gate is still closed, so the cards seen here came before any measured size.
    EXPECT_TRUE(store.isScanning());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(text(find(root(), QStringLiteral("categoryCard%1").arg(i))
                           ->findChild<QQuickItem *>(QStringLiteral("categorySize"))),
                  Formatters::size(0));
    script.gate->open();
    waitIdle(store);
    EXPECT_EQ(*script.measureCalls, 1);
    EXPECT_FALSE(find(root(), "measuring")->isVisible());
    EXPECT_TRUE(find(root(), "refresh")->isEnabled());
}

TEST_F(HomeViewTest, EachVolumeHasACardWithItsSymbolNameSizesAndUsage) {
    script.gate->open();
    HomeStore store(script.scanner());
    show(store);
    waitIdle(store);
    // Literal texts rather than calls to Formatters, so the card is checked against what a user
    // reads. The icon is ASCII; the others are decoded as UTF-8.
    struct Expected {
        const char *icon;
        const char *name;
        const char *used;
        const char *available;
        double fill;
    } expected[] = {
        {"internaldrive.fill", "Disco del sistema", "420\u00a0GB usados de 500\u00a0GB",
         "80\u00a0GB disponibles · 84% ocupado", 0.84},
        {"externaldrive.fill", "USB", "48\u00a0GB usados de 64\u00a0GB",
         "16\u00a0GB disponibles · 75% ocupado", 0.75},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto *card = find(root(), QStringLiteral("volumeCard%1").arg(i));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(child(card, "volumeIcon")->property("symbol").toString(),
                  QString::fromLatin1(expected[i].icon));
        EXPECT_EQ(text(child(card, "volumeName")), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(text(child(card, "volumeUsed")), QString::fromUtf8(expected[i].used));
        EXPECT_EQ(text(child(card, "volumeAvailable")), QString::fromUtf8(expected[i].available));
        const double track = child(card, "volumeTrack")->width();
        // Guards the next check: on a track of width 0 the fill would match for any share.
        EXPECT_GT(track, 300);
        EXPECT_NEAR(child(card, "volumeFill")->width(), track * expected[i].fill, 1e-6);
        EXPECT_EQ(child(card, "volumeTrack")->height(), 10);
    }
    // The script lists two volumes, so the card with index 2 must not exist.
    EXPECT_EQ(find(root(), "volumeCard2"), nullptr);
}

TEST_F(HomeViewTest, WithNoVolumesThereIsNoCardButTheRestOfTheScreen) {
    script.volumes.clear();
    script.gate->open();
    HomeStore store(script.scanner());
    show(store);
    waitIdle(store);
    // The categories are measured even though there is no volume to show.
    EXPECT_EQ(*script.measureCalls, 1);
    EXPECT_EQ(find(root(), "volumeCard0"), nullptr);
    // The null check comes first, so a missing item is reported by name instead of crashing the
    // test.
    for (const char *name : {"homeTitle", "homeSubtitle", "refresh", "homeHeading", "categoryBar",
                             "legend", "homeNote", "categoryCard6"})
        EXPECT_TRUE(find(root(), name) && find(root(), name)->isVisible()) << name;
    EXPECT_EQ(text(find(root(), "homeHeading")), QStringLiteral("Uso del disco principal"));
    EXPECT_EQ(
        text(find(root(), "homeNote")),
        QStringLiteral("“Sistema y otros” es una estimación que incluye el sistema operativo, "
                       "datos del sistema, instantáneas del sistema de archivos y archivos "
                       "del usuario fuera de las carpetas mostradas."));
    EXPECT_EQ(find(root(), "categoryBar")->height(), 15);
}

TEST_F(HomeViewTest, AMeasurementThatRanOutOfMemoryIsSaidInsteadOfZeroSizes) {
    script.gate->open();
    // Makes the first measurement fail and the later ones succeed.
    auto starved = std::make_shared<std::atomic<bool>>(true);
    HomeStore store({script.scanner().volumes,
                     [starved, measure = script.scanner().categories](
                         const std::optional<VolumeInfo> &main, std::stop_token stop) {
                         // exchange returns the old value and clears the flag in one step, so
                         // exactly one call throws. The exception leaves the callback on the
                         // worker, and the store has to turn it into a message.
                         if (starved->exchange(false))
                             throw std::bad_alloc();
                         return measure(main, stop);
                     }});
    show(store);
    waitIdle(store);
    ASSERT_TRUE(store.hasMessage());
    EXPECT_TRUE(store.message().startsWith(QStringLiteral("No hay memoria suficiente")));
    EXPECT_TRUE(find(root(), "homeMessage")->isVisible());
    EXPECT_EQ(text(find(root(), "homeMessage")), store.message());
    // The bar and the legend are hidden because their zeros would read as measured sizes.
    EXPECT_FALSE(find(root(), "categoryBar")->isVisible());
    EXPECT_FALSE(find(root(), "legend")->isVisible());
    EXPECT_TRUE(find(root(), "refresh")->isEnabled());

    // Measured again with room: the message goes and the sizes show.
    QQuickItem *refresh = find(root(), "refresh");
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      refresh->mapToScene({refresh->width() / 2, refresh->height() / 2}).toPoint());
    // The click has already started the new measurement, so this waits for that one; if it ended
    // during the click, the wait returns at once.
    waitIdle(store);
    EXPECT_FALSE(store.hasMessage());
    EXPECT_FALSE(find(root(), "homeMessage")->isVisible());
    EXPECT_TRUE(find(root(), "legend")->isVisible());
    // 1 byte is the first size in the script, so this text comes from the second, successful
    // measurement.
    EXPECT_EQ(
        text(
            find(root(), "categoryCard0")->findChild<QQuickItem *>(QStringLiteral("categorySize"))),
        Formatters::size(1));
}

// The bar is painted, not built of items: read it back from the window.
TEST_F(HomeViewTest, TheBarPaintsEachCategoryInItsColourInsideRoundedCorners) {
    const std::int64_t G = 1'000'000'000;
    // Shares of about 30, 20, 10 and 40 percent, two empty categories and one of a single byte, in
    // an order that puts a large segment at both ends for the corner checks.
    script.sizes = {300 * G, 0, 200 * G, 1, 0, 100 * G, 400 * G};
    script.gate->open();
    HomeStore store(script.scanner());
    show(store);
    waitIdle(store);
    auto *bar = find(root(), "categoryBar");
    ASSERT_NE(bar, nullptr);
    // The view passes the bar's width on to the store, which computes the segments from it.
    EXPECT_DOUBLE_EQ(store.barWidth(), bar->width());
    QImage image;
    // Takes a point in the bar's coordinates. Pixel 0 has its centre at 0.5, hence the subtraction
    // before rounding. Scene points and image pixels match at a device pixel ratio of 1.
    const auto pixel = [&](double x, double y) {
        const QPointF p = bar->mapToScene({x, y});
        return image.pixelColor(qRound(p.x() - 0.5), qRound(p.y() - 0.5));
    };
    // Allows 6 steps per channel for rounding while painting and ignores alpha.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
               std::abs(a.blue() - b.blue()) <= 6;
    };
    // The canvas paints on a later frame: read the window until its first segment is there.
    ASSERT_TRUE(waitUntil([&] {
        // Grabs a fresh image on each try. The lambda above reads this same variable, so the
        // checks after the wait use the last image grabbed.
        image = view->grabWindow();
        return !image.isNull() && near(pixel(3, 7.5), themeColor(bar, QStringLiteral("pink")));
    }));
    const QVariantList segments = store.segments();
    ASSERT_EQ(segments.size(), 7);
    int painted = 0;
    for (const QVariant &v : segments) {
        const QVariantMap s = v.toMap();
        if (s["width"].toDouble() < 10)
            continue; // a sliver's edges are blended
        ++painted;
        const QColor expected = themeColor(bar, s["colorName"].toString());
        // Samples the middle of the segment, half way down a bar of 15 points and away from
        // blended edges.
        EXPECT_TRUE(near(pixel(s["x"].toDouble() + s["width"].toDouble() / 2, 7.5), expected))
            << s["colorName"].toString().toStdString();
    }
    // The four large categories. Without this count the loop would also pass if every segment were
    // skipped as too narrow.
    EXPECT_EQ(painted, 4);
    // The 1-byte category is a 2-point sliver; the empty ones take nothing.
    EXPECT_DOUBLE_EQ(segments[3].toMap()["width"].toDouble(), 2);
    EXPECT_DOUBLE_EQ(segments[1].toMap()["width"].toDouble(), 0);
    // The corners are cut round: the very corner pixels stay the background.
    const QColor first = themeColor(bar, QStringLiteral("pink"));
    const QColor last = themeColor(bar, QStringLiteral("gray"));
    EXPECT_TRUE(near(pixel(3, 7.5), first));
    // The four checks that follow pair with each other: a corner pixel must differ from the end
    // colour, while a point 3 points in at mid-height must match it.
    EXPECT_FALSE(near(pixel(0.5, 0.5), first));
    EXPECT_FALSE(near(pixel(0.5, 14.5), first));
    EXPECT_FALSE(near(pixel(bar->width() - 0.5, 0.5), last));
    EXPECT_TRUE(near(pixel(bar->width() - 3, 7.5), last));
}

struct ColumnsCase {
    double legendWidth;
    int columns;
};

void PrintTo(const ColumnsCase &c, std::ostream *os) {
    *os << c.legendWidth << " points";
}

// HomeViewTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class HomeLegendTest : public HomeViewTest, public ::testing::WithParamInterface<ColumnsCase> {};

TEST_P(HomeLegendTest, ColumnsOfAtLeast210PointsShareTheWidth) {
    script.gate->open();
    HomeStore store(script.scanner());
    show(store);
    waitIdle(store);
    auto *legend = find(root(), "legend");
    ASSERT_NE(legend, nullptr);
    // The legend is as wide as the content: the view less its insets.
    const double inset = root()->width() - legend->width();
    // The inset was measured at the default width and is taken to stay the same at the new one.
    // The assertion on the legend's width below confirms it before anything else is compared.
    view->resize(static_cast<int>(GetParam().legendWidth + inset), 2000);
    settle();
    ASSERT_DOUBLE_EQ(legend->width(), GetParam().legendWidth);
    const int columns = GetParam().columns;
    EXPECT_EQ(legend->property("columns").toInt(), columns);
    std::set<double> lefts;
    // The gaps come off before the width is shared: 654 points in three columns give (654 − 24) /
    // 3 = 210, and 900 in four give (900 − 36) / 4 = 216.
    const double cell = (GetParam().legendWidth - 12 * (columns - 1)) / columns;
    for (int i = 0; i < 7; ++i) {
        auto *card = find(root(), QStringLiteral("categoryCard%1").arg(i));
        ASSERT_NE(card, nullptr);
        EXPECT_NEAR(card->width(), cell, 0.5) << i;
        // Rounded so that tiny differences between rows do not count as new columns. The set then
        // holds one left edge per column, and seven cards are enough to fill the first row of up
        // to four.
        lefts.insert(std::round(card->x()));
        if (i >= columns) { // 12 points below the card above it
            auto *above = find(root(), QStringLiteral("categoryCard%1").arg(i - columns));
            EXPECT_NEAR(card->y(), above->y() + above->height() + 12, 0.5) << i;
        }
    }
    EXPECT_EQ(static_cast<int>(lefts.size()), columns);
}

// Widths of 431 and 432, and of 653 and 654, sit on either side of a change in the number of
// columns.
INSTANTIATE_TEST_SUITE_P(Widths, HomeLegendTest,
                         ::testing::Values(ColumnsCase{300, 1}, ColumnsCase{431, 1},
                                           ColumnsCase{432, 2}, ColumnsCase{653, 2},
                                           ColumnsCase{654, 3}, ColumnsCase{900, 4}));

TEST_F(HomeViewTest, EveryControlHasAnAccessibleName) {
    HomeStore store(script.scanner());
    show(store); // measuring: the progress line shows too
    // The gate stays closed, so the scan cannot end and the progress line remains visible while
    // the controls are counted.
    ASSERT_TRUE(waitUntil([&] { return store.volumeList().size() == 2; }));
    settle();
    std::vector<QQuickItem *> all;
    collect(root(), all);
    int controls = 0;
    for (QQuickItem *item : all) {
        // Matches classes by name through the meta-object system. Labels, panes and scrolling
        // parts derive from the control class too, but are not counted as controls here.
        if (!item->isVisible() || !item->inherits("QQuickControl") ||
            item->inherits("QQuickLabel") || item->inherits("QQuickPane") ||
            item->inherits("QQuickScrollView") || item->inherits("QQuickScrollBar"))
            continue;
        ++controls;
        QQmlExpression name(qmlContext(item), item, QStringLiteral("Accessible.name"));
        EXPECT_FALSE(name.evaluate().toString().isEmpty()) << item->metaObject()->className();
    }
    // The button, the progress line, two volume cards and seven category cards.
    EXPECT_EQ(controls, 11);
}

TEST_F(HomeViewTest, TheTrashCardSaysItMeasuresThenTheSizeAndWhatItLeavesOut) {
    script.gate->open();
    // The 2 becomes the count of unreadable items in the note below, and the volume listed last is
    // named there as not responding.
    script.trash = TrashMeasurement::TrashSize{1'500'000'000, 0, 2, {script.volumes[1]}};
    HomeStore store(script.scanner());
    show(store);
    auto *card = find(root(), "trashCard");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(text(child(card, "trashSize")), QStringLiteral("Midiendo la papelera…"));
    EXPECT_FALSE(child(card, "trashLeftOut")->isVisible());
    waitIdle(store); // the categories end first: the Trash is measured on its own
    // The Trash has its own gate, still closed, so its card keeps saying that it measures after
    // the categories are done.
    EXPECT_EQ(text(child(card, "trashSize")), QStringLiteral("Midiendo la papelera…"));

    script.trashGate->open();
    ASSERT_TRUE(waitUntil([&] { return store.trashSize().has_value(); }));
    settle();
    EXPECT_EQ(text(child(card, "trashSize")), Formatters::size(1'500'000'000));
    EXPECT_TRUE(child(card, "trashLeftOut")->isVisible());
    EXPECT_EQ(text(child(card, "trashLeftOut")),
              QStringLiteral("2\u00a0elementos de la papelera no se pudieron leer y no están "
                             "contados. La papelera de «USB» no responde y no está contada."));
    // The note contains the name of a volume, which must be shown as it is and never interpreted
    // as markup.
    EXPECT_EQ(child(card, "trashLeftOut")->property("textFormat").toInt(), Qt::PlainText);

    // "Actualizar" measures the Trash again; the size shown stays until the new one comes.
    // The volumes are read first, on the worker, so the new measurement is seen as it starts.
    std::vector<QString> shownWhileMeasuring;
    // Records the text inside the signal handler. The Trash gate is open by now, so the
    // measurement could start and end between two looks from outside.
    QObject::connect(&store, &HomeStore::trashChanged, [&] {
        if (store.isMeasuringTrash())
            shownWhileMeasuring.push_back(text(child(card, "trashSize")));
    });
    // Emits the button's signal directly, without a pointer event.
    QMetaObject::invokeMethod(find(root(), "refresh"), "clicked");
    ASSERT_TRUE(waitUntil([&] { return !shownWhileMeasuring.empty() && !store.isScanning(); }));
    // Exactly one entry: the start of the new measurement was announced once, with the earlier
    // size still on the card.
    EXPECT_EQ(shownWhileMeasuring, std::vector<QString>{Formatters::size(1'500'000'000)});
}

} // namespace
} // namespace moravik

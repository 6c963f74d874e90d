// Renders every state of the window to PNG files, in the light and the dark appearance:
//   moravik-screenshots OUTPUT_FOLDER
// Run it on a real display or under `xvfb-run -a` (the offscreen platform draws no shadows).
// The result state scans a demo folder made in a temporary folder; the scanning state scans the
// whole disk (read only, "/") so that the count has time to climb.

#include "app/theme/Appearance.h"
#include "app/MoravikApp.h"
#include "junk/ui/JunkStore.h"
#include "platform/ui/DesktopServices.h"
#include "storage/ui/HomeStore.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using moravik::ScanStore;
using moravik::ShellStore;

// A desktop that answers as the screenshots need: the next folder, yes to every confirmation,
// and a Trash that refuses.
class ScriptedDesktop : public moravik::DesktopServices {
public:
    std::optional<std::string> nextFolder;
    std::optional<std::string> chooseFolder(const QString &) override { return nextFolder; }
    bool confirm(const moravik::AlertRequest &) override { return true; }
    void reveal(const std::string &) override {}
    moravik::TrashOutcome moveToTrash(const std::string &) override {
        return {false, QStringLiteral("No se puede mover el archivo a la papelera: el sistema de "
                                      "archivos no tiene una carpeta de papelera.")};
    }
};

bool waitFor(const std::function<bool()> &done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void settle() {
    waitFor([] { return false; }, 400);
}

// Files whose blocks are reserved but never written: real on-disk sizes in no time.
bool allocate(const QString &path, qint64 bytes) {
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = bytes == 0 || ::posix_fallocate(fd, 0, bytes) == 0;
    ::close(fd);
    return ok;
}

bool makeDemoTree(const QString &root) {
    constexpr qint64 MB = 1000 * 1000;
    const struct {
        const char *path;
        qint64 size;
    } files[] = {
        {"Vídeos/Boda de Lucía (montaje final).mov", 1480 * MB},
        {"Vídeos/Viaje a Asturias 2024.mp4", 910 * MB},
        {"Descargas/debian-12.5.0-amd64-DVD-1.iso", 780 * MB},
        {"Vídeos/Clases/Curso de guitarra - lección 3.mkv", 520 * MB},
        {"Descargas/copia-seguridad-fotos.tar.gz", 430 * MB},
        {"Proyectos/render/escena_final.webm", 260 * MB},
        {"Imágenes/RAW/IMG_4821.raw", 96 * MB},
        {"Documentos/Tesis doctoral - borrador 7.pdf", 64 * MB},
        {"Imágenes/Panorámica Picos de Europa.tiff", 58 * MB},
        {"Descargas/instalador-impresora.zip", 41 * MB},
        {"Documentos/Presupuestos 2024.xlsx", 18 * MB},
        {"Imágenes/Vacaciones/playa-atardecer.jpg", 9 * MB},
        {"Documentos/Contrato alquiler.docx", 4 * MB},
        {"Música/maqueta-ensayo.wav", 3 * MB},
        {"Proyectos/notas.md", 1 * MB},
    };
    for (const auto &f : files) {
        if (!allocate(root + QLatin1Char('/') + QString::fromUtf8(f.path), f.size))
            return false;
    }
    for (int i = 0; i < 1400; ++i) {
        const QString name =
            QStringLiteral("/Proyectos/fuentes/modulo_%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        if (!allocate(root + name, 4096 * (1 + i % 7)))
            return false;
    }
    return true;
}

class Shooter {
public:
    Shooter(moravik::MoravikApp &app, QString folder) : app_(app), folder_(std::move(folder)) {}

    // `settled`: let pending work and bindings finish first. The scanning state is shot at once,
    // before the scan's last block can run.
    bool shoot(const QString &name, bool settled = true) {
        if (settled)
            settle();
        const QImage image = app_.window()->grabWindow();
        const QString path = folder_ + QLatin1Char('/') + name + QStringLiteral(".png");
        if (image.isNull() || !image.save(path)) {
            std::fprintf(stderr, "could not save %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    }

private:
    moravik::MoravikApp &app_;
    QString folder_;
};

// The home screen, measuring (shot at once, before the measurement's result can arrive) and
// measured; the home folder is the demo folder (see main).
bool shootHome(moravik::MoravikApp &app, Shooter &shooter, const QString &suffix) {
    ShellStore &shell = app.screens().shell();
    shell.setMode(ShellStore::Mode::Space);
    settle();
    shell.setMode(ShellStore::Mode::Home); // a new home screen, which starts measuring
    auto *loader = app.window()->findChild<QObject *>(QStringLiteral("transientScreen"));
    QObject *screen = loader ? loader->property("item").value<QObject *>() : nullptr;
    auto *home = screen ? screen->property("store").value<moravik::HomeStore *>() : nullptr;
    if (!home || !home->isScanning()) {
        std::fprintf(stderr, "the home screen is not measuring\n");
        return false;
    }
    bool ok = shooter.shoot(QStringLiteral("home-measuring") + suffix, false);
    ok &= waitFor([&] { return !home->isScanning(); }, 120000);
    ok &= shooter.shoot(QStringLiteral("home") + suffix);
    return ok;
}

// One round of every state, in one appearance, with a fresh program (so it starts with no folder).
bool shootRound(bool dark, const QString &demo, const QString &out) {
    ScriptedDesktop desktop;
    moravik::MoravikApp app({desktop, moravik::HomeStore::systemScanner()});
    if (!app.load())
        return false;
    app.window()->resize(1280, 800);
    app.activate();
    ScanStore &store = app.screens().scanStore();
    auto *appearance = app.engine().singletonInstance<moravik::Appearance *>(
        qmlTypeId("Moravik.Theme", 1, 0, "Appearance"));
    if (!appearance) {
        std::fprintf(stderr, "no appearance singleton\n");
        return false;
    }
    appearance->setDark(dark);
    const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    Shooter shooter(app, out);
    const auto scanned = [&] { return !store.isScanning(); };
    bool ok = shootHome(app, shooter, suffix);

    app.screens().shell().setMode(ShellStore::Mode::Space);
    ok &= shooter.shoot(QStringLiteral("welcome") + suffix);

    desktop.nextFolder.emplace(std::string_view("/"));
    store.chooseFolder();
    waitFor([&] { return store.scannedCount() >= 1000 || !store.isScanning(); });
    ok &= store.isScanning() && shooter.shoot(QStringLiteral("scanning") + suffix, false);
    waitFor(scanned, 120000);

    desktop.nextFolder = QFile::encodeName(demo).toStdString();
    store.chooseFolder();
    waitFor(scanned);
    store.select(1);
    ok &= shooter.shoot(QStringLiteral("result") + suffix);

    app.window()->resize(980, 650); // the smallest window
    ok &= shooter.shoot(QStringLiteral("smallest") + suffix);
    app.window()->resize(1280, 800);

    store.setSearch(QStringLiteral("presupuesto de 1987"));
    ok &= shooter.shoot(QStringLiteral("no-match") + suffix);
    store.setSearch({});

    store.setCategoryValue(ScanStore::Category::Images);
    ok &= shooter.shoot(QStringLiteral("images") + suffix);
    store.setCategoryValue(ScanStore::Category::All);

    store.select(0);
    store.moveSelectedToTrash(); // the scripted Trash refuses: the alert shows
    ok &= !store.errorMessage().isEmpty() && shooter.shoot(QStringLiteral("error") + suffix);
    store.clearErrorMessage();
    return ok;
}

// The junk screen over an account of its own: caches, logs, old temporary entries and two
// leftovers. The places, PATH and the desktop-entry folders point into `root` from here on, so
// this round comes last.
bool makeJunkAccount(const QString &root) {
    constexpr qint64 MB = 1000 * 1000;
    const struct {
        const char *path;
        qint64 size;
        int daysOld;
    } files[] = {
        {"home/.cache/mozilla/firefox/perfil/cache2/entries/A1", 412 * MB, 0},
        {"home/.cache/google-chrome/Default/Cache/data_1", 238 * MB, 0},
        {"home/.cache/thumbnails/large/3f2a.png", 86 * MB, 0},
        {"home/.cache/pip/http/wheels.bin", 54 * MB, 0},
        {"home/.cache/org.gnome.Software/appstream.xml", 23 * MB, 0},
        {"home/.cache/mesa_shader_cache/index", 12 * MB, 0},
        {"home/.cache/fontconfig/cache-9", 2 * MB, 0},
        {"home/.local/share/xorg/Xorg.0.log", 310 * 1000, 0},
        {"home/.local/share/xorg/Xorg.1.log", 48 * 1000, 0},
        {"tmp/flatpak-build-7Q2ZL1", 140 * MB, 6},
        {"tmp/tmpa9x2k1.zip", 18 * MB, 3},
        {"tmp/recién-hecho.txt", 1 * MB, 0}, // too new to be junk
        {"home/.config/skypeforlinux/Cache/blob", 161 * MB, 0},
        {"home/.local/share/TelegramDesktop/tdata/media", 75 * MB, 0},
        {"home/.config/Code/User/workspaceStorage/db", 40 * MB, 0},
        {"home/.config/nautilus/search-metadata", 1 * MB, 0},
        {"home/.local/share/gnome-shell/application_state", 1 * MB, 0},
        {"home/.local/share/recently-used.xbel", 1 * MB, 0},
    };
    for (const auto &f : files) {
        const QString path = root + QLatin1Char('/') + QString::fromUtf8(f.path);
        if (!allocate(path, f.size))
            return false;
        if (f.daysOld > 0) {
            const QByteArray name = QFile::encodeName(path);
            const timespec when[2] = {{std::time(nullptr) - f.daysOld * 86400, 0},
                                      {std::time(nullptr) - f.daysOld * 86400, 0}};
            ::utimensat(AT_FDCWD, name.constData(), when, AT_SYMLINK_NOFOLLOW);
        }
    }
    // What is installed: desktop entries and the programs on PATH.
    const struct {
        const char *id, *name, *program;
    } apps[] = {{"firefox", "Firefox", "firefox"},
                {"org.gnome.Nautilus", "Archivos", "nautilus"},
                {"code", "Visual Studio Code", "code"},
                {"org.gnome.Shell", "GNOME Shell", "gnome-shell"}};
    QDir().mkpath(root + QStringLiteral("/system/applications"));
    for (const auto &a : apps) {
        const QString program = root + QStringLiteral("/bin/") + QLatin1String(a.program);
        if (!allocate(program, 0) || ::chmod(QFile::encodeName(program).constData(), 0755) != 0)
            return false;
        QFile entry(root + QStringLiteral("/system/applications/") + QLatin1String(a.id) +
                    QStringLiteral(".desktop"));
        if (!entry.open(QIODevice::WriteOnly))
            return false;
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %U\n")
                        .arg(QLatin1String(a.name), QLatin1String(a.program))
                        .toUtf8());
    }
    const auto point = [&](const char *variable, const char *sub) {
        ::setenv(variable,
                 QFile::encodeName(root + QLatin1Char('/') + QLatin1String(sub)).constData(), 1);
    };
    point("HOME", "home");
    point("XDG_CACHE_HOME", "home/.cache");
    point("XDG_DATA_HOME", "home/.local/share");
    point("XDG_CONFIG_HOME", "home/.config");
    point("TMPDIR", "tmp");
    point("XDG_DATA_DIRS", "system");
    point("PATH", "bin");
    return true;
}

// Yes to the confirmation; the Trash takes everything but the old build folder, and nothing
// really moves (the account is a demo).
class JunkDesktop : public moravik::DesktopServices {
public:
    std::optional<std::string> chooseFolder(const QString &) override { return std::nullopt; }
    bool confirm(const moravik::AlertRequest &) override { return true; }
    void reveal(const std::string &) override {}
    moravik::TrashOutcome moveToTrash(const std::string &path) override {
        if (path.ends_with("flatpak-build-7Q2ZL1"))
            return {false, QStringLiteral("Operación no permitida")};
        return {true, {}};
    }
};

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

bool shootJunkRound(bool dark, const QString &out) {
    JunkDesktop desktop;
    moravik::MoravikApp app({desktop, moravik::HomeStore::systemScanner()});
    if (!app.load())
        return false;
    app.window()->resize(1280, 800);
    app.activate();
    auto *appearance = app.engine().singletonInstance<moravik::Appearance *>(
        qmlTypeId("Moravik.Theme", 1, 0, "Appearance"));
    if (!appearance)
        return false;
    appearance->setDark(dark);
    settle();
    const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    Shooter shooter(app, out);

    // The fixture scans in a blink, faster than the spinner fades in: while the scanning state
    // is shot, results posted to the application object are dropped; a second scan follows.
    struct DropPostedCalls : QObject {
        bool eventFilter(QObject *target, QEvent *event) override {
            return target == qApp && event->type() == QEvent::MetaCall;
        }
    } dropPostedCalls;
    qApp->installEventFilter(&dropPostedCalls);

    app.screens().shell().setMode(ShellStore::Mode::Junk); // the screen starts its scan
    QQuickItem *screen = findItem(app.window()->contentItem(), QStringLiteral("junkScreen"));
    auto *store =
        screen ? qobject_cast<moravik::JunkStore *>(screen->property("store").value<QObject *>())
               : nullptr;
    if (!store) {
        qApp->removeEventFilter(&dropPostedCalls);
        return false;
    }
    bool ok = store->isScanning() && shooter.shoot(QStringLiteral("junk-scanning") + suffix);
    qApp->removeEventFilter(&dropPostedCalls);
    store->scan();
    waitFor([&] { return !store->isScanning(); });
    ok &= store->foundCount() > 0 && shooter.shoot(QStringLiteral("junk-results") + suffix);
    store->cleanAllSafe(); // one move fails: the partial message shows
    ok &= store->hasMessage() && shooter.shoot(QStringLiteral("junk-partial") + suffix);
    store->clearMessage();
    return ok;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication qapp(argc, argv);
    moravik::MoravikApp::prepareApplication();
    if (argc != 2) {
        std::fprintf(stderr, "usage: moravik-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    QTemporaryDir temp;
    const QString demo = temp.path() + QStringLiteral("/Carpeta personal");
    if (!temp.isValid() || !makeDemoTree(demo)) {
        std::fprintf(stderr, "could not make the demo folder\n");
        return 1;
    }
    // The home screen measures the demo folder as the home folder, its Spanish folders as the
    // user dirs.
    const QString config = temp.path() + QStringLiteral("/config");
    QDir().mkpath(config);
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    if (!dirs.open(QIODevice::WriteOnly) ||
        dirs.write("XDG_MUSIC_DIR=\"$HOME/Música\"\n"
                   "XDG_VIDEOS_DIR=\"$HOME/Vídeos\"\n"
                   "XDG_PICTURES_DIR=\"$HOME/Imágenes\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n"
                   "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
                   "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n") < 0) {
        std::fprintf(stderr, "could not write the user dirs\n");
        return 1;
    }
    dirs.close();
    qputenv("HOME", QFile::encodeName(demo));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_HOME", QFile::encodeName(temp.path() + QStringLiteral("/data")));

    bool ok = true;
    for (const bool dark : {false, true})
        ok &= shootRound(dark, demo, out);

    if (!makeJunkAccount(temp.path() + QStringLiteral("/junk"))) {
        std::fprintf(stderr, "could not make the junk account\n");
        return 1;
    }
    for (const bool dark : {false, true})
        ok &= shootJunkRound(dark, out);
    return ok ? 0 : 1;
}

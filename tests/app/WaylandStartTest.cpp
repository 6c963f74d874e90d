// The program on Wayland with no X display: it opens and draws its window under sway's headless
// backend, named so that the compositor finds its desktop entry, and it survives a compositor
// that offers no seat (weston's headless backend), where Qt 6.4 would crash on the search field;
// its light or dark appearance follows the desktop there as under X; without a session bus
// every start keeps a window of its own.

#include "HeadlessSession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

namespace moravik::TestSupport {
namespace {

const std::vector<std::string> swayBackend = {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                              "WLR_RENDERER=pixman"};

// The first window the compositor's tree holds, or an empty object.
QJsonObject firstWindow(const QJsonObject &node) {
    if (node.contains(QStringLiteral("app_id")) && !node.value(QStringLiteral("app_id")).isNull())
        return node;
    for (const auto &key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")}) {
        for (const auto child : node.value(key).toArray()) {
            const QJsonObject found = firstWindow(child.toObject());
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

// The process ids of every window in the compositor's tree.
void windowOwners(const QJsonObject &node, QSet<qint64> &owners) {
    if (node.contains(QStringLiteral("app_id")) && !node.value(QStringLiteral("app_id")).isNull())
        owners.insert(node.value(QStringLiteral("pid")).toInteger());
    for (const auto &key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")})
        for (const auto child : node.value(key).toArray())
            windowOwners(child.toObject(), owners);
}

// How many colours a picture holds: a window drawn in full has text, icons and cards; an
// unpainted or cleared surface has one or two.
int colourCount(const QImage &image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

struct Sway {
    std::string swaymsg = findProgram("swaymsg");
    std::string grim = findProgram("grim");
    std::string ipc;
};

// Starts sway's headless backend in `session`; a text that says why when it cannot.
std::string startSway(HeadlessSession &session, Sway &sway) {
    const std::string program = findProgram("sway");
    if (program.empty() || sway.swaymsg.empty() || sway.grim.empty())
        return "sway, swaymsg or grim is missing (scripts/install-deps.sh test installs them)";
    const std::string config = session.home() + "/sway.conf";
    FILE *file = std::fopen(config.c_str(), "w");
    if (file == nullptr)
        return "cannot write " + config;
    std::fputs("output HEADLESS-1 resolution 1280x800\nxwayland disable\n", file);
    std::fclose(file);
    std::string why;
    if (!session.startCompositor({program, "-c", config}, swayBackend, "wayland-1", why))
        return why;
    for (const auto &entry : std::filesystem::directory_iterator(session.runtimeDir()))
        if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0)
            sway.ipc = "SWAYSOCK=" + entry.path().string();
    if (sway.ipc.empty())
        return "sway made no IPC socket";
    // Where the compositor cannot allocate its buffers (no writable /dev/shm, as in a bare
    // chroot) it runs but draws nothing: no window could be seen drawn.
    const std::string shot = session.home() + "/output.png";
    const bool draws = waitUntil(
        [&] {
            bool ok = false;
            session.run({sway.grim, shot}, ok);
            return ok;
        },
        std::chrono::seconds(10));
    return draws ? std::string() : "sway cannot capture its output here (is /dev/shm writable?)";
}

// The program's window once sway lists it, which it does once the first frame is committed;
// empty when the program ended first or no window came.
QJsonObject waitForWindow(HeadlessSession &session, const Sway &sway, pid_t program) {
    QJsonObject window;
    waitUntil([&] {
        if (!session.isRunning(program))
            return true;
        bool ok = false;
        const std::string tree = session.run({sway.swaymsg, "-t", "get_tree"}, ok, {sway.ipc});
        if (ok)
            window = firstWindow(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object());
        return !window.isEmpty();
    });
    return window;
}

// What the window shows, once it is drawn in full and `shows` holds for it (or the program
// ended, or the wait's bound passed: the caller's checks then tell what it showed last).
QImage windowPicture(HeadlessSession &session, const Sway &sway, pid_t program,
                     const QJsonObject &window,
                     const std::function<bool(const QImage &)> &shows = {}) {
    const QJsonObject rect = window.value(QStringLiteral("rect")).toObject();
    const auto number = [&](const char *key) {
        return std::to_string(rect.value(QLatin1String(key)).toInt());
    };
    const std::string geometry =
        number("x") + "," + number("y") + " " + number("width") + "x" + number("height");
    const std::string shot = session.home() + "/window.png";
    QImage picture;
    waitUntil([&] {
        bool ok = false;
        session.run({sway.grim, "-g", geometry, shot}, ok);
        picture = ok ? QImage(QString::fromStdString(shot)) : QImage();
        return (colourCount(picture) > 50 && (!shows || shows(picture))) ||
               !session.isRunning(program);
    });
    return picture;
}

TEST(WaylandStart, DrawsItsWindowUnderSwayWithNoXDisplay) {
    HeadlessSession session;
    Sway sway;
    if (const std::string why = startSway(session, sway); !why.empty())
        GTEST_SKIP() << "no headless compositor, the Wayland start is not checked: " << why;

    const std::string program = session.installProgram(MORAVIK_PROGRAM);
    const pid_t moravik = session.start({program});
    const QJsonObject window = waitForWindow(session, sway, moravik);
    ASSERT_TRUE(session.isRunning(moravik)) << session.log(moravik);
    ASSERT_FALSE(window.isEmpty()) << "no window appeared:\n" << session.log(moravik);
    EXPECT_EQ(window.value(QStringLiteral("shell")).toString(), QStringLiteral("xdg_shell"));
    EXPECT_EQ(window.value(QStringLiteral("name")).toString(), QStringLiteral("Moravik"));
    // The compositor finds the desktop entry, and with it the icon, by this name.
    EXPECT_EQ(window.value(QStringLiteral("app_id")).toString(),
              QStringLiteral(MORAVIK_DESKTOP_ID));

    const QImage picture = windowPicture(session, sway, moravik, window);
    EXPECT_GT(colourCount(picture), 50) << "the window was not drawn";
    EXPECT_TRUE(session.isRunning(moravik)) << session.log(moravik);
    // Sway offers a seat, so the input method stays the compositor's.
    EXPECT_EQ(session.log(moravik).find("offers no seat"), std::string::npos);
}

TEST(WaylandStart, WithoutASessionBusEachStartKeepsAWindowOfItsOwn) {
    HeadlessSession session;
    Sway sway;
    if (const std::string why = startSway(session, sway); !why.empty())
        GTEST_SKIP() << "no headless compositor, the starts without a bus are not checked: " << why;

    // A bus address that leads nowhere: no start can own the name or reach another's window,
    // so the second one, given a folder, opens it in a window of its own instead of handing it
    // over, and neither ends.
    const std::string program = session.installProgram(MORAVIK_PROGRAM);
    const std::vector<std::string> noBus = {
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + session.runtimeDir() + "/no-bus-here"};
    const auto owners = [&] {
        QSet<qint64> found;
        bool ok = false;
        const std::string tree = session.run({sway.swaymsg, "-t", "get_tree"}, ok, {sway.ipc});
        if (ok)
            windowOwners(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object(), found);
        return found;
    };
    const pid_t first = session.start({program, session.home()}, noBus);
    ASSERT_TRUE(waitUntil([&] { return owners().contains(first) || !session.isRunning(first); }));
    ASSERT_TRUE(session.isRunning(first)) << session.log(first);
    const pid_t second = session.start({program, session.home()}, noBus);
    const bool both = waitUntil([&] {
        return owners().contains(second) || !session.isRunning(second) || !session.isRunning(first);
    });
    EXPECT_TRUE(both);
    EXPECT_TRUE(session.isRunning(second)) << session.log(second);
    EXPECT_TRUE(session.isRunning(first)) << session.log(first);
    EXPECT_EQ(owners(), (QSet<qint64>{first, second}));
}

// The desktop's light or dark choice, as GNOME and KDE publish it: the portal's Settings.Read of
// org.freedesktop.appearance color-scheme. A stand-in portal answers with `scheme` alone.
class Portal : public QDBusVirtualObject {
public:
    explicit Portal(uint scheme) : scheme_(scheme) {}
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (message.member() != QLatin1String("Read"))
            return false;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(scheme_))));
        return true;
    }

private:
    uint scheme_;
};

struct Scheme {
    uint portalValue;
    bool dark;
};

void PrintTo(const Scheme &scheme, std::ostream *out) {
    *out << "color-scheme " << scheme.portalValue << (scheme.dark ? " (dark)" : " (light)");
}

class WaylandAppearance : public ::testing::TestWithParam<Scheme> {};

TEST_P(WaylandAppearance, FollowsTheDesktopsColourScheme) {
    const std::string dbusDaemon = findProgram("dbus-daemon");
    if (dbusDaemon.empty())
        GTEST_SKIP() << "dbus-daemon is missing: the appearance on Wayland is not checked";
    HeadlessSession session;
    Sway sway;
    if (const std::string why = startSway(session, sway); !why.empty())
        GTEST_SKIP() << "no headless compositor, the appearance on Wayland is not checked: " << why;
    const std::string address = "unix:path=" + session.runtimeDir() + "/bus";
    const pid_t bus = session.start({dbusDaemon, "--session", "--nofork", "--address=" + address});
    const std::string busSocket = session.runtimeDir() + "/bus";
    ASSERT_TRUE(
        waitUntil([&] { return std::filesystem::exists(busSocket) || !session.isRunning(bus); }) &&
        session.isRunning(bus))
        << session.log(bus);

    const uint scheme = GetParam().portalValue;
    const pid_t portal = session.startChild([&] {
        int argc = 1;
        char name[] = "portal";
        char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("bus"));
        Portal desktop(scheme);
        if (!connection.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                              &desktop) ||
            !connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
            return 1;
        std::puts("ready");
        std::fflush(stdout);
        return app.exec();
    });
    ASSERT_TRUE(waitUntil([&] {
                    return session.log(portal).find("ready") != std::string::npos ||
                           !session.isRunning(portal);
                }) &&
                session.isRunning(portal))
        << session.log(portal);

    const std::string program = session.installProgram(MORAVIK_PROGRAM);
    const pid_t moravik = session.start({program}, {"DBUS_SESSION_BUS_ADDRESS=" + address});
    const QJsonObject window = waitForWindow(session, sway, moravik);
    ASSERT_FALSE(window.isEmpty()) << "no window appeared:\n" << session.log(moravik);
    // The content's empty lower right corner shows the window's background. A frame may come
    // before the desktop's answer is applied: wait for the expected one.
    const auto backgroundOf = [](const QImage &p) {
        return p.pixelColor(p.width() - 40, p.height() - 40);
    };
    const bool dark = GetParam().dark;
    const QImage picture = windowPicture(session, sway, moravik, window, [&](const QImage &p) {
        const double lightness = backgroundOf(p).lightnessF();
        return dark ? lightness < 0.35 : lightness > 0.65;
    });
    ASSERT_GT(colourCount(picture), 50) << "the window was not drawn";
    const QColor background = backgroundOf(picture);
    if (GetParam().dark)
        EXPECT_LT(background.lightnessF(), 0.35) << background.name().toStdString();
    else
        EXPECT_GT(background.lightnessF(), 0.65) << background.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Schemes, WaylandAppearance,
                         ::testing::Values(Scheme{1, true}, Scheme{2, false}),
                         [](const auto &info) {
                             return std::string(info.param.dark ? "Dark" : "Light");
                         });

TEST(WaylandStart, SurvivesACompositorWithoutSeat) {
    const std::string weston = findProgram("weston");
    if (weston.empty())
        GTEST_SKIP() << "weston is missing: the start on a compositor without a seat is not "
                        "checked";
    HeadlessSession session;
    std::string why;
    if (!session.startCompositor({weston, "--backend=headless-backend.so", "--socket=wayland-1",
                                  "--idle-time=0", "--no-config"},
                                 {}, "wayland-1", why))
        GTEST_SKIP() << "no headless compositor can start here: " << why;

    const std::string program = session.installProgram(MORAVIK_PROGRAM);
    // The scene graph reports its first frame's texture atlas; by then the QML with its search
    // field has loaded and the window is exposed.
    const pid_t moravik = session.start({program}, {"QSG_INFO=1"});
    const bool drawn = waitUntil([&] {
        return session.log(moravik).find("texture atlas") != std::string::npos ||
               !session.isRunning(moravik);
    });
    const std::string log = session.log(moravik);
    ASSERT_TRUE(session.isRunning(moravik)) << log;
    EXPECT_TRUE(drawn) << log;
    EXPECT_NE(log.find("offers no seat"), std::string::npos) << log;
}

} // namespace
} // namespace moravik::TestSupport

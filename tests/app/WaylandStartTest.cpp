// The program on Wayland with no X display: it opens and draws its window under sway's headless
// backend, named so that the compositor finds its desktop entry, and it survives a compositor
// that offers no seat (weston's headless backend), where Qt 6.4 would crash on the search field.

#include "HeadlessSession.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace moravik::test {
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

// How many colours a picture holds: a window drawn in full has text, icons and cards; an
// unpainted or cleared surface has one or two.
int colourCount(const QImage &image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

TEST(WaylandStart, DrawsItsWindowUnderSwayWithNoXDisplay) {
    const std::string sway = findProgram("sway");
    const std::string swaymsg = findProgram("swaymsg");
    const std::string grim = findProgram("grim");
    if (sway.empty() || swaymsg.empty() || grim.empty())
        GTEST_SKIP() << "sway, swaymsg or grim is missing (scripts/install-deps.sh test installs "
                        "them): the Wayland start is not checked";
    HeadlessSession session;
    const std::string config = session.home() + "/sway.conf";
    FILE *file = std::fopen(config.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("output HEADLESS-1 resolution 1280x800\nxwayland disable\n", file);
    std::fclose(file);
    std::string why;
    if (!session.startCompositor({sway, "-c", config}, swayBackend, "wayland-1", why))
        GTEST_SKIP() << "no headless compositor can start here: " << why;

    const std::string program = session.installProgram(MORAVIK_PROGRAM);
    const pid_t moravik = session.start({program});

    std::string ipc;
    for (const auto &entry : std::filesystem::directory_iterator(session.runtimeDir()))
        if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0)
            ipc = "SWAYSOCK=" + entry.path().string();
    ASSERT_FALSE(ipc.empty()) << "sway made no IPC socket";

    // Sway lists a window once its first frame is committed.
    QJsonObject window;
    const bool shown = waitUntil([&] {
        if (!session.isRunning(moravik))
            return true;
        bool ok = false;
        const std::string tree = session.run({swaymsg, "-t", "get_tree"}, ok, {ipc});
        if (ok)
            window = firstWindow(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object());
        return !window.isEmpty();
    });
    ASSERT_TRUE(session.isRunning(moravik)) << session.log(moravik);
    ASSERT_TRUE(shown) << "no window appeared:\n" << session.log(moravik);
    EXPECT_EQ(window.value(QStringLiteral("shell")).toString(), QStringLiteral("xdg_shell"));
    EXPECT_EQ(window.value(QStringLiteral("name")).toString(), QStringLiteral("Moravik"));
    // The compositor finds the desktop entry, and with it the icon, by this name.
    EXPECT_EQ(window.value(QStringLiteral("app_id")).toString(),
              QStringLiteral(MORAVIK_DESKTOP_ID));

    const QJsonObject rect = window.value(QStringLiteral("rect")).toObject();
    const std::string geometry = std::to_string(rect.value(QStringLiteral("x")).toInt()) + "," +
                                 std::to_string(rect.value(QStringLiteral("y")).toInt()) + " " +
                                 std::to_string(rect.value(QStringLiteral("width")).toInt()) + "x" +
                                 std::to_string(rect.value(QStringLiteral("height")).toInt());
    const std::string shot = session.home() + "/window.png";
    int colours = 0;
    waitUntil([&] {
        bool ok = false;
        session.run({grim, "-g", geometry, shot}, ok);
        colours = ok ? colourCount(QImage(QString::fromStdString(shot))) : 0;
        return colours > 50 || !session.isRunning(moravik);
    });
    EXPECT_GT(colours, 50) << "the window was not drawn";
    EXPECT_TRUE(session.isRunning(moravik)) << session.log(moravik);
}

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
} // namespace moravik::test

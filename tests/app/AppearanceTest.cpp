// The light or dark appearance on a private session bus (this binary runs under
// dbus-run-session) with a stand-in portal that answers the first read only when the test lets
// it: the appearance is up on the palette's choice before the answer, then follows the desktop.
#include "app/theme/Appearance.h"

#include "EventLoop.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <vector>

namespace moravik {
namespace {

using TestSupport::waitUntil;

constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

class HeldPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit HeldPortal(QDBusConnection bus) : bus_(bus) {}

    std::vector<QDBusMessage> held;

    void answer(uint scheme) {
        for (const QDBusMessage &read : held)
            bus_.send(read.createReply(QVariant::fromValue(QDBusVariant(scheme))));
        held.clear();
    }
    void announce(uint scheme) {
        QDBusMessage changed =
            QDBusMessage::createSignal(QLatin1String(portalPath), QLatin1String(settingsInterface),
                                       QStringLiteral("SettingChanged"));
        changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                << QVariant::fromValue(QDBusVariant(scheme));
        bus_.send(changed);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key) {
        if (group == QLatin1String("org.freedesktop.appearance") &&
            key == QLatin1String("color-scheme")) {
            setDelayedReply(true);
            held.push_back(message());
        }
        return {};
    }

private:
    QDBusConnection bus_;
};

TEST(Appearance, StartsOnThePaletteWithoutWaitingForThePortalThenFollowsTheDesktop) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    // A connection of its own, as the portal's process would have.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    HeldPortal portal(bus);
    ASSERT_TRUE(
        bus.registerObject(QLatin1String(portalPath), &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    const bool paletteDark = QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
    const uint opposite = paletteDark ? 2 : 1;
    const uint same = paletteDark ? 1 : 2;

    Appearance appearance;
    // The read reached the portal and stays unanswered: the appearance holds the palette's.
    ASSERT_TRUE(waitUntil([&] { return !portal.held.empty(); }));
    EXPECT_EQ(appearance.isDark(), paletteDark);

    portal.answer(opposite);
    EXPECT_TRUE(waitUntil([&] { return appearance.isDark() != paletteDark; }));

    // Then each change the desktop announces; "no preference" falls back to the palette.
    portal.announce(same);
    EXPECT_TRUE(waitUntil([&] { return appearance.isDark() == paletteDark; }));
    portal.announce(opposite);
    EXPECT_TRUE(waitUntil([&] { return appearance.isDark() != paletteDark; }));
    portal.announce(0);
    EXPECT_TRUE(waitUntil([&] { return appearance.isDark() == paletteDark; }));

    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
}

} // namespace
} // namespace moravik

#include "AppearanceTest.moc"

// What a screen reader reads over the desktop's accessibility bus (AT-SPI), served by Qt's own
// bridge from this process: the binary runs on a virtual X display under a private session bus,
// which starts the accessibility bus when first asked. The reader's calls are asynchronous, so
// the window keeps answering while the test waits.

#include "app/MoravikApp.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "Gate.h"
#include "BackgroundTasksDone.h"
#include "JunkAccount.h"
#include "QuickProbe.h"
#include "ScriptedOverviewScanner.h"
#include "TempTree.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <unistd.h>

namespace moravik {
namespace {

using TestSupport::waitUntil;

// AT-SPI's state numbers (atspi-constants.h).
constexpr int stateEnabled = 8;
constexpr int stateSensitive = 24;
constexpr int stateShowing = 25;

constexpr auto accessibleInterface = "org.a11y.atspi.Accessible";

struct Node {
    QString service;
    QString path;
};

// A screen reader's view of this process: its connection to the accessibility bus and the
// questions it asks.
class Reader {
public:
    bool connect() {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage address = call(QDBusConnection::sessionBus(), ask);
        if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
            return false;
        bus_ = QDBusConnection::connectToBus(address.arguments().constFirst().toString(),
                                             QStringLiteral("screen-reader"));
        return bus_.isConnected();
    }

    // The window's bridge on the bus: the connection of this process that is not the reader's.
    // It comes once Qt has seen the accessibility bus appear.
    std::optional<Node> application() {
        std::optional<Node> found;
        waitUntil([&] {
            const QDBusMessage names =
                call(bus_, QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("ListNames")));
            for (const QString &name : names.arguments().value(0).toStringList()) {
                if (!name.startsWith(u':') || name == bus_.baseService())
                    continue;
                QDBusMessage pid = QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"),
                    QStringLiteral("GetConnectionUnixProcessID"));
                pid << name;
                if (call(bus_, pid).arguments().value(0).toUInt() == uint(getpid())) {
                    Node root{name, QStringLiteral("/org/a11y/atspi/accessible/root")};
                    if (!children(root).empty())
                        found = root;
                }
            }
            return found.has_value();
        });
        return found;
    }

    std::vector<Node> children(const Node &node) {
        const QDBusMessage reply = call(bus_, method(node, "GetChildren"));
        std::vector<Node> out;
        if (reply.arguments().isEmpty())
            return out;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            out.push_back({service, path.path()});
        }
        list.endArray();
        return out;
    }

    QString name(const Node &node) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QLatin1String(accessibleInterface) << QStringLiteral("Name");
        const QDBusMessage reply = call(bus_, get);
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }
    QString role(const Node &node) {
        return call(bus_, method(node, "GetRoleName")).arguments().value(0).toString();
    }
    bool has(const Node &node, int state) {
        const QDBusMessage reply = call(bus_, method(node, "GetState"));
        if (reply.arguments().isEmpty())
            return false;
        QList<uint> words;
        reply.arguments().constFirst().value<QDBusArgument>() >> words;
        return words.size() == 2 && (words[state / 32] & (1u << (state % 32)));
    }
    bool usable(const Node &node) { return has(node, stateEnabled) && has(node, stateSensitive); }

    // The first showing node below `from` with this name and role, breadth first.
    std::optional<Node> find(const Node &from, const QString &wanted, const QString &wantedRole) {
        std::deque<Node> queue{from};
        while (!queue.empty()) {
            const Node node = queue.front();
            queue.pop_front();
            if (name(node) == wanted && role(node) == wantedRole && has(node, stateShowing))
                return node;
            for (const Node &child : children(node))
                queue.push_back(child);
        }
        return std::nullopt;
    }

private:
    static QDBusMessage method(const Node &node, const char *name) {
        return QDBusMessage::createMethodCall(
            node.service, node.path, QLatin1String(accessibleInterface), QLatin1String(name));
    }
    // Waits for the answer with the event loop running, so this process's bridge can answer.
    static QDBusMessage call(QDBusConnection bus, const QDBusMessage &message) {
        QDBusPendingCall pending = bus.asyncCall(message, 20000);
        waitUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }

    QDBusConnection bus_{QString()};
};

class AtSpiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(reader.connect()) << "no accessibility bus (at-spi2-core)";
        ASSERT_TRUE(TestSupport::showMainWindow(app));
        const std::optional<Node> root = reader.application();
        ASSERT_TRUE(root) << "the window is not on the accessibility bus";
        application = *root;
    }

    QQuickItem *find(const char *name) const {
        for (QQuickItem *item : TestSupport::itemsBelow(app.window()->contentItem()))
            if (item->objectName() == QLatin1String(name) && item->isVisible())
                return item;
        return nullptr;
    }

    // The control's node, once the bus shows it.
    Node node(const QString &name, const QString &role) {
        std::optional<Node> found;
        EXPECT_TRUE(waitUntil([&] {
            return (found = reader.find(application, name, role)).has_value();
        })) << name.toStdString()
            << " (" << role.toStdString() << ") is not on the bus";
        return found.value_or(Node{});
    }

    ScanStore &store() { return app.screens().scanStore(); }
    ShellStore &shell() { return app.screens().shell(); }

    TestSupport::JunkAccount account;
    TestSupport::BackgroundTasksDone tasksDone; // the app goes first, then its tasks end
    TestSupport::ScriptedOverviewScanner overview;
    TestSupport::FakeDesktopServices services;
    MoravikApp app{
        {services, overview.scanner(), ScanStore::systemScanner(), JunkStore::systemScanner()}};
    Reader reader;
    Node application;
};

TEST_F(AtSpiTest, WhatCannotActReadsAsDisabledAndBecomesUsableWhenItCan) {
    // The home screen measures until the gate opens: "Actualizar" cannot act meanwhile.
    const QString refresh = find("refresh")->property("text").toString();
    Node button = node(refresh, QStringLiteral("push button"));
    EXPECT_FALSE(reader.usable(button)) << "while measuring";
    overview.gate->open();
    ASSERT_TRUE(waitUntil([&] { return reader.usable(button); })) << "after measuring";

    // The space map before a folder is chosen: "Analizar" cannot act, choosing a folder can.
    shell().setMode(ShellStore::Mode::Space);
    Node start = node(QStringLiteral("Analizar"), QStringLiteral("push button"));
    Node choose = node(QStringLiteral("Elegir carpeta"), QStringLiteral("push button"));
    EXPECT_FALSE(reader.usable(start));
    EXPECT_TRUE(reader.usable(choose));
    TestSupport::TempTree tree;
    tree.file("a.bin", 4096);
    services.nextFolder = tree.root();
    store().chooseFolder();
    ASSERT_TRUE(waitUntil([&] { return !store().isScanning(); }));
    ASSERT_TRUE(waitUntil([&] { return reader.usable(start); })) << "with a folder";

    // The junk screen with only a possible leftover found: nothing is ticked, so "Limpiar
    // seleccionados" cannot act while "Limpiar todo lo seguro" can.
    account.tree.file("home/.local/share/Zorblax/state.db", 300000);
    shell().setMode(ShellStore::Mode::Junk);
    Node clean = node(QStringLiteral("Limpiar seleccionados"), QStringLiteral("push button"));
    EXPECT_FALSE(reader.usable(clean));
    EXPECT_TRUE(
        reader.usable(node(QStringLiteral("Analizar basura"), QStringLiteral("push button"))));
}

TEST_F(AtSpiTest, TheFileMenuOpensFromTheKeyboardWithAnalyseDisabledUntilThereIsAFolder) {
    overview.gate->open();
    // The bar names the menu without its mnemonic's marker.
    node(QStringLiteral("Archivo"), QStringLiteral("menu item"));
    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_F10), QKeySequence(Qt::ALT | Qt::Key_A)}) {
        QTest::keySequence(app.window(), keys);
        Node start = node(QStringLiteral("Analizar"), QStringLiteral("menu item"));
        EXPECT_FALSE(reader.usable(start)) << keys.toString().toStdString();
        EXPECT_TRUE(
            reader.usable(node(QStringLiteral("Elegir carpeta…"), QStringLiteral("menu item"))));
        QTest::keyClick(app.window(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !reader.has(start, stateShowing); }));
    }
}

} // namespace
} // namespace moravik

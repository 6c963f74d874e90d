// The portal's folder chooser, on a session bus of the test's own (dbus-run-session) with a
// stand-in portal: the window answers while the portal's dialog is open, the chosen folder's
// bytes come back exactly, the wait alert's Cancel closes the request, and with no portal the
// caller is told to use another chooser.

#include "platform/ui/PortalFolderChooser.h"

#include "EventLoop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDialog>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <functional>

namespace moravik {
namespace {

using PortalFolderChooser::Result;

// The request object the portal makes for each call.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    bool closed = false;

public Q_SLOTS:
    void Close() { closed = true; }
};

// It lives in the test's own thread, so OpenFile runs only while choose() turns the event loop; a
// blocking call from there would wait for itself.
class FakeChooser : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    explicit FakeChooser(QDBusConnection bus) : bus_(bus) {}

    QVariantMap options;
    // Empty until OpenFile is called, which is how the tests know that a request exists.
    QString requestPath;
    FakeRequest request;

    // Needs the path set by OpenFile, since Response is sent from that object. Code 0 means that
    // the user chose and 1 that the user cancelled.
    void respond(uint code, const QStringList &uris) {
        QDBusMessage signal = QDBusMessage::createSignal(
            requestPath, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        signal << code << QVariantMap{{QStringLiteral("uris"), uris}};
        bus_.send(signal);
    }

public Q_SLOTS:
    QDBusObjectPath OpenFile(const QString &, const QString &, const QVariantMap &opts) {
        options = opts;
        // A caller named :1.42 with the token t gets the path
        // /org/freedesktop/portal/desktop/request/1_42/t. It can work this out beforehand and
        // listen before any answer arrives.
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + "/" +
                      opts.value(QStringLiteral("handle_token")).toString();
        // The request must be on the bus before its path is returned, or an early Close from the
        // caller would find no object.
        bus_.registerObject(requestPath, &request, QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(requestPath);
    }

private:
    QDBusConnection bus_;
};

QDialog *waitAlert() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("portalWait") && w->isVisible())
            return qobject_cast<QDialog *>(w);
    return nullptr;
}

// Runs `step` from the chooser's own event loop once `ready` holds.
void once(const std::function<bool()> &ready, const std::function<void()> &step) {
    // The callables are copied into the timer's slot because this function returns before they
    // run; whatever they hold by reference must live until then.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, ready, step] {
        if (!ready())
            return;
        // Stopped before the step, so that a step which turns the event loop cannot start itself
        // again.
        poll->stop();
        poll->deleteLater();
        step();
    });
    poll->start();
}

class PortalChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
    void TearDown() override {
        // The name has to leave the bus, as PortalChooserAbsent needs one without a portal.
        // Dropping the connection lets the next test open a new one under the same name.
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    // A connection of its own, as the portal's process would have.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    // Built from bus, so it must be declared after it.
    FakeChooser portal{bus};
};

TEST_F(PortalChooserTest, TheWindowAnswersWhileThePortalChoosesAndTheBytesComeBackExactly) {
    bool answeredMeanwhile = false;
    // The answer waits for the alert as well as the request, so the alert has been on screen and
    // its absence at the end means that it was closed.
    once([&] { return !portal.requestPath.isEmpty() && waitAlert(); },
         [&] {
             // An event of the window's, processed while the portal's dialog is open.
             QMetaObject::invokeMethod(
                 qApp,
                 [&] {
                     answeredMeanwhile = true;
                     portal.respond(0, {QStringLiteral("file:///datos/caf%E9%20%231")});
                 },
                 Qt::QueuedConnection);
         });
    const Result result =
        PortalFolderChooser::choose(QStringLiteral("Elegir carpeta"), QStringLiteral("Elegir"));
    EXPECT_TRUE(answeredMeanwhile);
    ASSERT_EQ(result.kind, Result::Kind::chosen);
    // %E9 is a single byte that is not valid UTF-8 here, so a detour through text would lose it.
    // %20 and %23 become a space and #.
    EXPECT_EQ(result.folder, "/datos/caf\xe9 #1");
    EXPECT_TRUE(portal.options.value(QStringLiteral("directory")).toBool());
    EXPECT_EQ(portal.options.value(QStringLiteral("accept_label")).toString(),
              QStringLiteral("Elegir"));
    EXPECT_EQ(waitAlert(), nullptr);
}

TEST_F(PortalChooserTest, CancellingTheWaitClosesThePortalsRequest) {
    once(
        [&] { return !portal.requestPath.isEmpty() && waitAlert(); },
        [] { waitAlert()->findChild<QPushButton *>(QStringLiteral("portalWaitCancel"))->click(); });
    const Result result =
        PortalFolderChooser::choose(QStringLiteral("Elegir carpeta"), QStringLiteral("Elegir"));
    EXPECT_EQ(result.kind, Result::Kind::cancelled);
    // Close travels over the bus and may arrive after choose() has returned, so the test waits for
    // it.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return portal.request.closed; }));
}

TEST_F(PortalChooserTest, ThePortalsCancelAndAForeignUriChooseNothing) {
    // Code 1 is a cancel even with a usable URI beside it; code 0 with an sftp URI names no local
    // folder.
    for (const auto &[code, uri] : {std::pair{1u, QStringLiteral("file:///tmp")},
                                    std::pair{0u, QStringLiteral("sftp://host/tmp")}}) {
        // The path left from the round before would satisfy the condition at once, and the answer
        // would go to the old request.
        portal.requestPath.clear();
        once([&] { return !portal.requestPath.isEmpty(); },
             [&, code = code, uri = uri] { portal.respond(code, {uri}); });
        EXPECT_EQ(PortalFolderChooser::choose(QStringLiteral("t"), QStringLiteral("a")).kind,
                  Result::Kind::cancelled)
            << uri.toStdString();
    }
}

TEST(PortalChooserAbsent, WithNoPortalAnotherChooserIsAskedFor) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    EXPECT_EQ(PortalFolderChooser::choose(QStringLiteral("t"), QStringLiteral("a")).kind,
              Result::Kind::unavailable);
}

} // namespace
} // namespace moravik

#include "PortalChooserTest.moc"

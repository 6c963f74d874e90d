#include "platform/ui/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace moravik {

namespace {

const QString kName = QStringLiteral("io.github.moravik.Moravik");
const QString kPath = QStringLiteral("/io/github/moravik/Moravik");
constexpr int kTimeoutMs = 3000;

// Connecting with no address known would let the bus library start a bus of its own.
bool sessionBusKnown() {
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

} // namespace

SingleInstance::Claim SingleInstance::claim(const std::string &target, bool canHandOver) {
    if (!sessionBusKnown())
        return Claim::Alone;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Claim::Alone;
    // Registered before the name is ours, so that no start that finds the name misses the
    // object; its calls wait in the queue until the window's event loop runs.
    const bool registered = bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << kName << 4u; // DBUS_NAME_FLAG_DO_NOT_QUEUE
    const QDBusMessage reply = bus.call(request, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (registered)
            bus.unregisterObject(kPath);
        return Claim::Alone;
    }
    const uint code = reply.arguments().constFirst().toUInt();
    if (code == 1 || code == 4) // primary owner, or already the owner
        return registered ? Claim::First : Claim::Alone;
    if (registered)
        bus.unregisterObject(kPath);
    if (!canHandOver)
        return Claim::Alone;
    QDBusMessage open = QDBusMessage::createMethodCall(kName, kPath, kName, QStringLiteral("Open"));
    open << QByteArray::fromStdString(target);
    const QDBusMessage answer = bus.call(open, QDBus::Block, kTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage ? Claim::HandedOver : Claim::Alone;
}

void SingleInstance::serve(std::function<void(const std::string &)> open,
                           std::function<std::string()> root) {
    open_ = std::move(open);
    root_ = std::move(root);
}

void SingleInstance::Open(const QByteArray &target) {
    if (open_)
        open_(target.toStdString());
}

QByteArray SingleInstance::Root() {
    return root_ ? QByteArray::fromStdString(root_()) : QByteArray();
}

} // namespace moravik

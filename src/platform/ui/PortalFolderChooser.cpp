/*
 * Asks the desktop portal for a folder over the session bus and turns the URI it answers with into
 * a path. choose() subscribes to the request's Response signal, sends OpenFile without blocking,
 * then runs a local dialog whose nested event loop delivers both the call's reply and the signal.
 * Waiter stores the signal's code and values and ends that loop; a failed call or the Cancel
 * button ends it too. Once the loop is over, the unavailable flag, the answered flag and the
 * stored response decide the Result, in that order.
 */
#include "platform/ui/PortalFolderChooser.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWindow>

namespace moravik::PortalFolderChooser {

namespace {

constexpr auto kService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kRequest = "org.freedesktop.portal.Request";

// Receives the request's one Response signal.
class Waiter : public QObject {
    Q_OBJECT

public:
    explicit Waiter(QDialog &dialog) : dialog_(dialog) {}

    bool answered = false;
    // choose() takes only 0 as success, so this starting value cannot pass for a chosen folder.
    uint response = 2;
    QVariantMap results;

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap &values) {
        answered = true;
        response = code;
        results = values;
        // Ends wait.exec(). The dialog's own result is not read: `answered` tells this ending from
        // a cancel.
        dialog_.done(QDialog::Accepted);
    }

private:
    QDialog &dialog_;
};

// "x11:<id>" makes the portal's dialog modal to the window on X11; Wayland would need the
// window exported first, and an empty parent is allowed.
QString parentWindow() {
    const QWindow *window = QGuiApplication::focusWindow();
    if (!window || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return {};
    // Base 16 without a prefix: window id 31 gives "x11:1f".
    return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

// The portal builds the same path from the caller's bus name and its handle_token, which lets
// choose() know it before calling. ":1.42" with "moravik1" ends in "1_42/moravik1".
QString requestPath(const QDBusConnection &bus, const QString &token) {
    QString sender = bus.baseService().mid(1); // ":1.42" is "1_42"
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
           token;
}

} // namespace

std::string localPath(const QString &uri) {
    const QByteArray bytes = uri.toLatin1();
    const QByteArray scheme("file://");
    if (!bytes.startsWith(scheme))
        return {};
    QByteArray rest = bytes.mid(scheme.size());
    if (!rest.startsWith('/')) // "file://host/...": only this machine's
        return {};
    // Decoded as bytes and never as text, so a name that is not valid UTF-8 survives: "%FF"
    // becomes the single byte 0xFF.
    const QByteArray decoded = QByteArray::fromPercentEncoding(rest);
    return std::string(decoded.constData(), static_cast<std::size_t>(decoded.size()));
}

Result choose(const QString &title, const QString &acceptLabel) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // An empty Result has the kind `unavailable`, here and after a failed call.
    if (!bus.isConnected())
        return {};
    // Counts across calls, so each request has its own path and a late Response to an earlier one
    // does not reach this Waiter.
    static int requests = 0;
    const QString token = QStringLiteral("moravik") + QString::number(++requests);
    QString path = requestPath(bus, token);

    QDialog wait;
    wait.setObjectName(QStringLiteral("portalWait"));
    wait.setWindowTitle(title);
    wait.setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(&wait);
    layout->addWidget(new QLabel(QStringLiteral("Elige la carpeta en la ventana del sistema.")));
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"));
    cancel->setObjectName(QStringLiteral("portalWaitCancel"));
    layout->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, &wait, &QDialog::reject);

    Waiter waiter(wait);
    const auto listen = [&](const QString &at) {
        return bus.connect(QLatin1String(kService), at, QLatin1String(kRequest),
                           QStringLiteral("Response"), &waiter,
                           SLOT(onResponse(uint, QVariantMap)));
    };
    // Listening before the call, so that no answer comes before anyone listens.
    listen(path);

    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(kService), QLatin1String(kPath),
        QStringLiteral("org.freedesktop.portal.FileChooser"), QStringLiteral("OpenFile"));
    const QVariantMap options{
        {QStringLiteral("handle_token"), token}, {QStringLiteral("accept_label"), acceptLabel},
        {QStringLiteral("modal"), true},         {QStringLiteral("directory"), true},
        {QStringLiteral("multiple"), false},
    };
    call << parentWindow() << title << options;
    bool unavailable = false;
    // Declared after everything the lambda below captures by reference, so it is destroyed first
    // and the lambda cannot run on dead locals.
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    QObject::connect(
        &watcher, &QDBusPendingCallWatcher::finished, &wait, [&](QDBusPendingCallWatcher *w) {
            const QDBusMessage reply = w->reply();
            // Only an error or an empty reply ends the wait here. A good reply just names the
            // request object; the user's choice comes later, in the signal.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                unavailable = true;
                wait.done(QDialog::Rejected);
                return;
            }
            // An older portal may name another request object.
            const QString given = reply.arguments().constFirst().value<QDBusObjectPath>().path();
            if (!given.isEmpty() && given != path) {
                listen(given);
                // The disconnect and the Close call after the loop must address the object the
                // portal really uses.
                path = given;
            }
        });
    wait.exec();
    bus.disconnect(QLatin1String(kService), path, QLatin1String(kRequest),
                   QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));
    if (unavailable)
        return {};
    if (!waiter.answered) {
        // Cancelled here: the portal's dialog goes too.
        bus.asyncCall(QDBusMessage::createMethodCall(
            QLatin1String(kService), path, QLatin1String(kRequest), QStringLiteral("Close")));
        return {Result::Kind::cancelled, {}};
    }
    const QStringList uris = waiter.results.value(QStringLiteral("uris")).toStringList();
    // Reported as cancelled, since `unavailable` would send the caller to another chooser after
    // the portal has already answered.
    if (waiter.response != 0 || uris.size() != 1)
        return {Result::Kind::cancelled, {}};
    std::string folder = localPath(uris.front());
    if (folder.empty())
        return {Result::Kind::cancelled, {}};
    return {Result::Kind::chosen, std::move(folder)};
}

} // namespace moravik::PortalFolderChooser

#include "PortalFolderChooser.moc"

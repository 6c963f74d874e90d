#include "platform/ui/PortalSetting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

namespace moravik {

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

// The portal wraps the value in one variant (Read) or two (older portals' Read).
QVariant unwrap(QVariant v) {
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace

PortalSetting::PortalSetting(QString group, QString key, QObject *parent)
    : QObject(parent), group_(std::move(group)), key_(std::move(key)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // QtDBus finds the slot by its parameters' type names; QDBusVariant's is registered only
    // once the bus's own thread has set up, which may come later, and then nothing connects.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(QLatin1String(portalService), QLatin1String(portalPath),
                QLatin1String(settingsInterface), QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(QLatin1String(portalService), QLatin1String(portalPath),
                                       QLatin1String(settingsInterface), QStringLiteral("Read"));
    read << group_ << key_;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusMessage reply = call->reply();
                if (changed_ || reply.type() != QDBusMessage::ReplyMessage ||
                    reply.arguments().isEmpty())
                    return;
                Q_EMIT valueChanged(unwrap(reply.arguments().constFirst()));
            });
}

void PortalSetting::onSettingChanged(const QString &group, const QString &key,
                                     const QDBusVariant &value) {
    if (group != group_ || key != key_)
        return;
    changed_ = true;
    Q_EMIT valueChanged(unwrap(value.variant()));
}

} // namespace moravik

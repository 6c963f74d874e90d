#include "platform/ui/DesktopMotion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

namespace moravik {

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";
constexpr auto interfaceGroup = "org.gnome.desktop.interface";
constexpr auto animationsKey = "enable-animations";

// The portal wraps the value in one variant (Read) or two (older portals' Read).
QVariant unwrap(QVariant v) {
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace

DesktopMotion::DesktopMotion(QObject *parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    qRegisterMetaType<QDBusVariant>(); // see DesktopColorScheme
    bus.connect(QLatin1String(portalService), QLatin1String(portalPath),
                QLatin1String(settingsInterface), QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(QLatin1String(portalService), QLatin1String(portalPath),
                                       QLatin1String(settingsInterface), QStringLiteral("Read"));
    read << QLatin1String(interfaceGroup) << QLatin1String(animationsKey);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusMessage reply = call->reply();
                if (m_changed || reply.type() != QDBusMessage::ReplyMessage ||
                    reply.arguments().isEmpty())
                    return;
                const QVariant value = unwrap(reply.arguments().constFirst());
                if (value.userType() == QMetaType::Bool)
                    Q_EMIT animationsChanged(value.toBool());
            });
}

void DesktopMotion::onSettingChanged(const QString &group, const QString &key,
                                     const QDBusVariant &value) {
    if (group != QLatin1String(interfaceGroup) || key != QLatin1String(animationsKey))
        return;
    const QVariant v = unwrap(value.variant());
    if (v.userType() != QMetaType::Bool)
        return;
    m_changed = true;
    Q_EMIT animationsChanged(v.toBool());
}

} // namespace moravik

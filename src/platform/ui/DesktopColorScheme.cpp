#include "platform/ui/DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

namespace moravik {

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";
constexpr auto appearanceGroup = "org.freedesktop.appearance";
constexpr auto schemeKey = "color-scheme";

QVariant unwrap(QVariant v) {
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
DesktopColorScheme::Preference fromScheme(const QVariant &value) {
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    if (!ok || scheme == 0)
        return DesktopColorScheme::Preference::None;
    return scheme == 1 ? DesktopColorScheme::Preference::Dark
                       : DesktopColorScheme::Preference::Light;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject *parent) : QObject(parent) {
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
    read << QLatin1String(appearanceGroup) << QLatin1String(schemeKey);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusMessage reply = call->reply();
                if (m_changed || reply.type() != QDBusMessage::ReplyMessage ||
                    reply.arguments().isEmpty())
                    return;
                Q_EMIT preferenceChanged(fromScheme(reply.arguments().constFirst()));
            });
}

void DesktopColorScheme::onSettingChanged(const QString &group, const QString &key,
                                          const QDBusVariant &value) {
    if (group != QLatin1String(appearanceGroup) || key != QLatin1String(schemeKey))
        return;
    m_changed = true;
    Q_EMIT preferenceChanged(fromScheme(value.variant()));
}

} // namespace moravik

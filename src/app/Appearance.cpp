/*
 * Decides whether the application looks dark or light and follows the desktop's changes. The
 * constructor starts from the palette, lets the desktop portal's answer on the session bus replace
 * it, and then subscribes to the portal's signal. Later changes go through apply(), which notifies
 * only when the value really differs. Once setDark() has been called, the portal's signals are
 * ignored.
 */
#include "app/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QFontInfo>
#include <QPalette>
#include <algorithm>
#include <optional>

namespace moravik {

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
std::optional<bool> fromScheme(const QVariant &value) {
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok || scheme == 0)
        return std::nullopt;
    // Values other than 0 and 1 count as light.
    return scheme == 1;
}

QVariant unwrap(QVariant v) {
    // The value can arrive as a variant inside another; the loop unwraps any depth.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

bool paletteIsDark() {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5;
}

} // namespace

Appearance::Appearance(QObject *parent) : QObject(parent) {
    // This value stands if there is no bus, no reply or no preference.
    m_dark = paletteIsDark();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage read =
        QDBusMessage::createMethodCall(QLatin1String(portalService), QLatin1String(portalPath),
                                       QLatin1String(settingsInterface), QStringLiteral("Read"));
    read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // A short wait: with no portal the call fails at once (ServiceUnknown).
    const QDBusMessage reply = bus.call(read, QDBus::Block, 500);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        if (const auto dark = fromScheme(unwrap(reply.arguments().constFirst())))
            m_dark = *dark;
    }
    bus.connect(QLatin1String(portalService), QLatin1String(portalPath),
                QLatin1String(settingsInterface), QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
}

int Appearance::bodyPixelSize() const {
    // Never below 12 pixels: the small styles are fractions of it.
    return std::max(12, QFontInfo(QGuiApplication::font()).pixelSize());
}

void Appearance::setDark(bool dark) {
    m_fixed = true;
    apply(dark);
}

void Appearance::onPortalSettingChanged(const QString &group, const QString &key,
                                        const QDBusVariant &value) {
    // The signal is sent for other settings too.
    if (m_fixed || group != QLatin1String("org.freedesktop.appearance") ||
        key != QLatin1String("color-scheme"))
        return;
    // Going back to no preference means following the palette again.
    apply(fromScheme(unwrap(value.variant())).value_or(paletteIsDark()));
}

void Appearance::apply(bool dark) {
    if (dark == m_dark)
        return;
    // Stored before the signal, so that slots read the new value.
    m_dark = dark;
    Q_EMIT isDarkChanged();
}

} // namespace moravik

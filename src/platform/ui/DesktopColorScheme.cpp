/*
 * Turns the portal's setting into the preference signal. The PortalSetting is a child of this
 * object, and each value it reports is mapped and passed on, without comparing it with the one
 * before.
 */
#include "platform/ui/DesktopColorScheme.h"

#include "platform/ui/PortalSetting.h"

namespace moravik {

namespace {

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
DesktopColorScheme::Preference fromScheme(const QVariant &value) {
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // A value that cannot be read as a number counts as no preference.
    if (!ok || scheme == 0)
        return DesktopColorScheme::Preference::None;
    return scheme == 1 ? DesktopColorScheme::Preference::Dark
                       : DesktopColorScheme::Preference::Light;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject *parent) : QObject(parent) {
    auto *setting = new PortalSetting(QStringLiteral("org.freedesktop.appearance"),
                                      QStringLiteral("color-scheme"), this);
    connect(setting, &PortalSetting::valueChanged, this,
            [this](const QVariant &value) { Q_EMIT preferenceChanged(fromScheme(value)); });
}

} // namespace moravik

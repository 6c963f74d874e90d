/*
 * Relays the portal's animation setting as a signal, through a PortalSetting owned by this object.
 */
#include "platform/ui/DesktopMotion.h"

#include "platform/ui/PortalSetting.h"

namespace moravik {

DesktopMotion::DesktopMotion(QObject *parent) : QObject(parent) {
    auto *setting = new PortalSetting(QStringLiteral("org.gnome.desktop.interface"),
                                      QStringLiteral("enable-animations"), this);
    connect(setting, &PortalSetting::valueChanged, this, [this](const QVariant &value) {
        // Other types are dropped, since toBool would still make a bool of them.
        if (value.userType() == QMetaType::Bool)
            Q_EMIT animationsChanged(value.toBool());
    });
}

} // namespace moravik

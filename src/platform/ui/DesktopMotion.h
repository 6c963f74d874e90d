#pragma once
// Whether the desktop wants animations: GNOME's "enable-animations" (the reduced-motion choice
// of its accessibility settings), read through the freedesktop settings portal on the session
// bus. As for the colour scheme, the first read is asynchronous and later changes follow.

#include <QDBusVariant>
#include <QObject>

namespace moravik {

class DesktopMotion : public QObject {
    Q_OBJECT

public:
    // Sends the first read and returns at once; animationsChanged brings the answer. With no
    // session bus, no portal or no such setting nothing comes (animations stay on).
    explicit DesktopMotion(QObject *parent = nullptr);

Q_SIGNALS:
    void animationsChanged(bool enabled);

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    // Once a change has come, a late answer to the first read is older than it.
    bool m_changed = false;
};

} // namespace moravik

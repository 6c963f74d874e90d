#pragma once
// Whether the desktop wants animations: GNOME's "enable-animations" (the reduced-motion choice
// of its accessibility settings), read through the freedesktop settings portal on the session
// bus. As for the colour scheme, the first read is asynchronous and later changes follow.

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
};

} // namespace moravik

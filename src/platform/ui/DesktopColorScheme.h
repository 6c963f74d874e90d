#pragma once
// The desktop's light or dark preference: the freedesktop portal's "color-scheme" setting
// (GNOME, KDE and others serve it) on the session bus. The first read is asynchronous, so
// start-up never waits on the portal; later changes follow while the program runs.

#include <QObject>

namespace moravik {

class DesktopColorScheme : public QObject {
    Q_OBJECT

public:
    enum class Preference { None, Dark, Light };

    // Sends the first read and returns at once; preferenceChanged brings the answer. With no
    // session bus or no portal nothing comes.
    explicit DesktopColorScheme(QObject *parent = nullptr);

Q_SIGNALS:
    // The answer to the first read, then each change the desktop announces.
    void preferenceChanged(moravik::DesktopColorScheme::Preference preference);
};

} // namespace moravik

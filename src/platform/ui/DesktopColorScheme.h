#pragma once
// The desktop's light or dark preference: the freedesktop portal's "color-scheme" setting
// (GNOME, KDE and others serve it) on the session bus. The first read is asynchronous, so
// start-up never waits on the portal; later changes follow while the program runs.

#include <QDBusVariant>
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

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    // Once a change has come, a late answer to the first read is older than it.
    bool m_changed = false;
};

} // namespace moravik

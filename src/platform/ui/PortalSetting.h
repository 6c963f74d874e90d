#pragma once
// One setting of the freedesktop settings portal on the session bus (colour scheme, reduced
// motion…). The first read is asynchronous, so start-up never waits on the portal; later
// changes follow while the program runs.

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

namespace moravik {

class PortalSetting : public QObject {
    Q_OBJECT

public:
    // Sends the first read and returns at once; valueChanged brings the answer. With no session
    // bus, no portal or no such setting nothing comes.
    PortalSetting(QString group, QString key, QObject *parent = nullptr);

Q_SIGNALS:
    // The answer to the first read, then each change the desktop announces; unwrapped from the
    // portal's variants.
    void valueChanged(const QVariant &value);

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    QString group_;
    QString key_;
    // Once a change has come, a late answer to the first read is older than it.
    bool changed_ = false;
};

} // namespace moravik

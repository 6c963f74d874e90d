#pragma once
// Whether the desktop asks for a dark appearance, followed while the program runs: the
// desktop's colour scheme (platform/DesktopColorScheme), else the darkness of the platform
// palette's window colour, which also holds until the desktop's first answer arrives.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace moravik {

class Appearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDark READ isDark WRITE setDark NOTIFY isDarkChanged)
    // The desktop font's size in pixels: the type scale's body size.
    Q_PROPERTY(int bodyPixelSize READ bodyPixelSize CONSTANT)

public:
    explicit Appearance(QObject *parent = nullptr);

    bool isDark() const { return m_dark; }
    int bodyPixelSize() const;
    // For the screenshot tool and tests: a fixed appearance that the desktop no longer changes.
    void setDark(bool dark);

Q_SIGNALS:
    void isDarkChanged();

private:
    void apply(bool dark);
    bool m_dark = false;
    bool m_fixed = false;
};

} // namespace moravik

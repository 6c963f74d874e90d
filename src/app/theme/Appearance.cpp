/*
 * Holds one dark flag, seeded from the palette and then changed by the desktop's preference signal
 * or by setDark; both ways end in apply, which signals real changes only.
 */
#include "app/theme/Appearance.h"

#include "platform/ui/DesktopColorScheme.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace moravik {

namespace {

bool paletteIsDark() {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5;
}

} // namespace

Appearance::Appearance(QObject *parent) : QObject(parent), m_dark(paletteIsDark()) {
    auto *scheme = new DesktopColorScheme(this);
    connect(scheme, &DesktopColorScheme::preferenceChanged, this,
            [this](DesktopColorScheme::Preference preference) {
                // Once setDark has run, desktop changes are ignored.
                if (m_fixed)
                    return;
                apply(preference == DesktopColorScheme::Preference::None
                          ? paletteIsDark()
                          : preference == DesktopColorScheme::Preference::Dark);
            });
}

int Appearance::bodyPixelSize() const {
    // Never below 12 pixels: the small styles are fractions of it.
    return std::max(12, QFontInfo(QGuiApplication::font()).pixelSize());
}

void Appearance::setDark(bool dark) {
    // Set before apply, so the appearance is pinned even when the value asked for is already the
    // current one.
    m_fixed = true;
    apply(dark);
}

void Appearance::apply(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT isDarkChanged();
}

} // namespace moravik

#include "app/theme/Appearance.h"

#include "app/theme/DialogStyle.h"
#include "platform/ui/DesktopColorScheme.h"
#include "platform/ui/DesktopMotion.h"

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
    applyDialogAppearance(m_dark);
    auto *scheme = new DesktopColorScheme(this);
    connect(scheme, &DesktopColorScheme::preferenceChanged, this,
            [this](DesktopColorScheme::Preference preference) {
                if (m_fixed)
                    return;
                apply(preference == DesktopColorScheme::Preference::None
                          ? paletteIsDark()
                          : preference == DesktopColorScheme::Preference::Dark);
            });
    auto *motion = new DesktopMotion(this);
    connect(motion, &DesktopMotion::animationsChanged, this, [this](bool enabled) {
        if (!m_motionFixed && m_reducedMotion == enabled) {
            m_reducedMotion = !enabled;
            Q_EMIT reducedMotionChanged();
        }
    });
}

int Appearance::bodyPixelSize() const {
    // Never below 12 pixels: the small styles are fractions of it.
    return std::max(12, QFontInfo(QGuiApplication::font()).pixelSize());
}

void Appearance::setDark(bool dark) {
    m_fixed = true;
    apply(dark);
}

void Appearance::setReducedMotion(bool reduced) {
    m_motionFixed = true;
    if (reduced == m_reducedMotion)
        return;
    m_reducedMotion = reduced;
    Q_EMIT reducedMotionChanged();
}

void Appearance::apply(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    applyDialogAppearance(dark);
    Q_EMIT isDarkChanged();
}

} // namespace moravik

/*
 * Gives the widget dialogs their colours and symbols. coloursFor is the one source of both colour
 * sets: dialogPalette spreads them over the palette roles, applyDialogAppearance installs that
 * palette for widgets, and standardIcon tints its glyphs with them. The style keeps no dark flag
 * of its own but reads the darkness back from the installed widget palette, so the palette has to
 * be applied before icons are asked for if the two are to match.
 */
#include "app/theme/DialogStyle.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>

namespace moravik {

namespace {

struct Colours {
    QColor primary, secondary, window, sidebar, control, blue, orange;
};

// As Theme.qml names them.
Colours coloursFor(bool dark) {
    if (dark)
        return {QColor(0xf2f2f4), QColor(0x98989d), QColor(0x1e1e20), QColor(0x28282b),
                QColor(0x3a3a3d), QColor(0x0a84ff), QColor(0xff9f0a)};
    return {QColor(0x1d1d1f), QColor(0x6e6e73), QColor(0xf6f6f7), QColor(0xececee),
            QColor(0xffffff), QColor(0x007aff), QColor(0xff9500)};
}

// Judged by the window colour's lightness: the dark set's 0x1e1e20 gives about 0.12, the light
// set's 0xf6f6f7 about 0.97.
bool dialogsAreDark() {
    return QApplication::palette("QWidget").color(QPalette::Window).lightnessF() < 0.5;
}

// A bootstrap glyph of the resources in one colour, at the sizes the dialogs ask for.
QIcon tinted(const char *glyph, const QColor &colour) {
    const QIcon source(QStringLiteral(":/Moravik/Theme/icons/") + QLatin1String(glyph) +
                       QStringLiteral(".svg"));
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 96, 128}) {
        QPixmap pixmap = source.pixmap(side, side);
        QPainter painter(&pixmap);
        // SourceIn keeps the alpha already in the pixmap and replaces the colour, so filling the
        // whole square paints only the glyph, smooth edges included.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
        // Painting ends before the icon takes the pixmap, which must not be shared while a painter
        // is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

// The proxy takes ownership of the Fusion style created here.
DialogStyle::DialogStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int DialogStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                           QStyleHintReturn *returnData) const {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon DialogStyle::standardIcon(StandardPixmap symbol, const QStyleOption *option,
                                const QWidget *widget) const {
    // Chosen at each call, so an icon asked for after a change of appearance follows the new
    // palette.
    const Colours c = coloursFor(dialogsAreDark());
    switch (symbol) {
    case SP_MessageBoxWarning:
        return tinted("exclamation-triangle-fill", c.orange);
    case SP_DirIcon:
    case SP_DirClosedIcon:
    case SP_DirOpenIcon:
    case SP_DirLinkIcon:
        return tinted("folder-fill", c.blue);
    case SP_DirHomeIcon: // shown on the sidebar's selection too, so not in its blue
        return tinted("house-fill", c.primary);
    case SP_DriveHDIcon:
    case SP_ComputerIcon:
        return tinted("hdd-fill", c.secondary);
    case SP_FileDialogBack:
    case SP_ArrowBack:
    case SP_ArrowLeft:
        return tinted("arrow-left", c.primary);
    case SP_ArrowForward:
    case SP_ArrowRight:
        return tinted("arrow-right", c.primary);
    case SP_FileDialogToParent:
    case SP_ArrowUp:
        return tinted("arrow-up", c.primary);
    case SP_FileDialogNewFolder:
        return tinted("folder-plus", c.primary);
    case SP_FileDialogListView:
        return tinted("list-ul", c.primary);
    case SP_FileDialogDetailedView:
        return tinted("card-list", c.primary);
    default:
        return QProxyStyle::standardIcon(symbol, option, widget);
    }
}

QPalette dialogPalette(bool dark) {
    const Colours c = coloursFor(dark);
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.primary);
    p.setColor(QPalette::Base, c.control);
    p.setColor(QPalette::AlternateBase, c.sidebar);
    p.setColor(QPalette::Text, c.primary);
    p.setColor(QPalette::PlaceholderText, c.secondary);
    p.setColor(QPalette::Button, c.control);
    p.setColor(QPalette::ButtonText, c.primary);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, c.blue);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, c.blue);
    p.setColor(QPalette::ToolTipBase, c.control);
    p.setColor(QPalette::ToolTipText, c.primary);
    // Fusion draws bevels and frames from these.
    p.setColor(QPalette::Light, c.control.lighter(dark ? 130 : 100));
    // lighter(100) leaves a colour as it is: in the light set Light and Midlight stay the
    // control's white, and only the dark set gets raised edges.
    p.setColor(QPalette::Midlight, c.control.lighter(dark ? 115 : 100));
    p.setColor(QPalette::Mid, c.secondary);
    p.setColor(QPalette::Dark, c.sidebar.darker(dark ? 130 : 115));
    p.setColor(QPalette::Shadow, Qt::black);
    QColor disabled = c.primary;
    disabled.setAlphaF(0.32);
    // These come after the calls without a colour group, which set every group at once and would
    // overwrite the disabled colours.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

void applyDialogAppearance(bool dark) {
    // For widgets only: the QML window keeps its own colours. Without widgets there is nothing
    // to colour.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setPalette(dialogPalette(dark), "QWidget");
}

} // namespace moravik

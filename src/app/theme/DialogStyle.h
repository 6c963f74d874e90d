#pragma once
// The Qt Widgets dialogs (the folder chooser, the confirmations) in the window's appearance:
// the window's palette, light or dark as the window is, and the program's own symbols instead
// of the toolkit style's (its yellow warning sign, its folders and tool buttons).

#include <QPalette>
#include <QProxyStyle>

namespace moravik {

class DialogStyle : public QProxyStyle {
    Q_OBJECT

public:
    DialogStyle(); // over Fusion, which draws with the palette it is given

    // Dialog buttons show their words only, as the window's buttons do.
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap symbol, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

// The window's colours (Theme.qml) as a widgets palette.
QPalette dialogPalette(bool dark);

// Every widget from now on, and those shown, in the window's palette for `dark`.
void applyDialogAppearance(bool dark);

} // namespace moravik

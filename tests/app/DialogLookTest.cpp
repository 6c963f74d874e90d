// The folder chooser and the confirmations look like the window: its palette in dark and in
// light, following the appearance as it changes, and the program's warning sign.

#include "app/theme/Appearance.h"
#include "platform/ui/FolderChooser.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QStyle>
#include <gtest/gtest.h>

namespace moravik {
namespace {

struct Look {
    bool dark;
    QColor window, text, base;
};

class DialogLook : public ::testing::TestWithParam<Look> {};

TEST_P(DialogLook, TheChooserTakesTheWindowsPalette) {
    const Look look = GetParam();
    Appearance appearance;
    appearance.setDark(!look.dark);
    appearance.setDark(look.dark); // a change while the program runs
    FolderChooser chooser(QStringLiteral("Analizar"));
    chooser.show();
    EXPECT_EQ(chooser.palette().color(QPalette::Window), look.window);
    EXPECT_EQ(chooser.palette().color(QPalette::WindowText), look.text);
    // Down to the list of folders inside it.
    const auto *list = chooser.findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->palette().color(QPalette::Base), look.base);
    EXPECT_EQ(list->palette().color(QPalette::Text), look.text);
    chooser.hide();
}

INSTANTIATE_TEST_SUITE_P(
    Appearances, DialogLook,
    ::testing::Values(Look{true, QColor(0x1e1e20), QColor(0xf2f2f4), QColor(0x3a3a3d)},
                      Look{false, QColor(0xf6f6f7), QColor(0x1d1d1f), QColor(0xffffff)}),
    [](const auto &info) { return std::string(info.param.dark ? "dark" : "light"); });

TEST(DialogSymbols, TheWarningSignIsTheProgramsInItsOrange) {
    Appearance appearance;
    appearance.setDark(true);
    const QImage sign =
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64).toImage();
    ASSERT_FALSE(sign.isNull());
    // The glyph's body, filled in the dark orange (Fusion's sign is yellow and outlined).
    bool orange = false;
    for (int y = 0; y < sign.height() && !orange; ++y)
        for (int x = 0; x < sign.width() && !orange; ++x) {
            const QColor c = sign.pixelColor(x, y);
            orange = c.alpha() == 255 && c.rgb() == QColor(0xff9f0a).rgb();
        }
    EXPECT_TRUE(orange);
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    const auto *icon = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
}

} // namespace
} // namespace moravik

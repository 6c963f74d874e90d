// Qt's own texts are Spanish, whatever the session's language: the folder chooser and the
// standard buttons. The test's main prepares the application as the program does.

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include <set>

namespace moravik {
namespace {

TEST(ToolkitTexts, TheFolderChooserSpeaksSpanish) {
    // Whatever LANG says (tests run with the C locale, where Qt loads nothing by itself).
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Buscar directorio"));
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Ver en:"));
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), QStringLiteral("Directorio:"));
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QStringLiteral("Cancelar"));
    std::set<QString> tips;
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        tips.insert(button->toolTip());
    EXPECT_TRUE(tips.contains(QStringLiteral("Atrás")));
    EXPECT_TRUE(tips.contains(QStringLiteral("Crear nueva carpeta")));
    EXPECT_FALSE(tips.contains(QStringLiteral("Back")));
}

TEST(ToolkitTexts, StandardButtonsSpeakSpanish) {
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("Aceptar"));
}

} // namespace
} // namespace moravik

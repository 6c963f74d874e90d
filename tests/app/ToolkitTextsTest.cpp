// Qt's and GIO's texts are Spanish, whatever the session's language: the folder chooser, the
// standard buttons, the Trash's failures. ctest runs this binary under C, en_US and de_DE (Qt
// reads the language from the environment even where the system has no such locale). The
// test's main prepares the application as the program does; the window is loaded once, since
// the QML engine brings Qt's catalogue for the system's language with it.

#include "app/MoravikApp.h"
#include "platform/ui/FolderChooser.h"
#include "platform/ui/LinuxDesktopServices.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "TempTree.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace moravik {
namespace {

using TestSupport::TempTree;
using TestSupport::waitUntil;

class ToolkitTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        services_ = new TestSupport::FakeDesktopServices;
        app_ = new MoravikApp(Services::ofThisComputer(*services_));
        ASSERT_TRUE(app_->load(false));
    }
    // While the application object lives: the engine must not outlive it.
    static void TearDownTestSuite() {
        delete app_;
        delete services_;
    }

private:
    static inline TestSupport::FakeDesktopServices *services_ = nullptr;
    static inline MoravikApp *app_ = nullptr;
};

// The chooser showing a folder with one subfolder, in its detailed view, once listed.
struct ShownChooser {
    explicit ShownChooser() {
        tree.folder("informes");
        chooser.setViewMode(QFileDialog::Detail);
        chooser.setDirectory(QString::fromStdString(tree.root()));
        chooser.show();
        view = chooser.findChild<QTreeView *>(QStringLiteral("treeView"));
        waitUntil([&] { return folder().isValid(); });
    }
    QModelIndex folder(int column = 0) const {
        if (!view)
            return {};
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex name = view->model()->index(row, 0, root);
            if (name.data().toString() == QStringLiteral("informes"))
                return name.siblingAtColumn(column);
        }
        return {};
    }
    TempTree tree;
    FolderChooser chooser{QStringLiteral("Analizar")};
    QTreeView *view = nullptr;
};

TEST_F(ToolkitTexts, TheFolderChooserSpeaksSpanish) {
    FolderChooser dialog(QStringLiteral("Analizar"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Buscar directorio"));
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Ver en:"));
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), QStringLiteral("Directorio:"));
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("Analizar"));
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QStringLiteral("Cancelar"));
    std::set<QString> tips;
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        tips.insert(button->toolTip());
    EXPECT_TRUE(tips.contains(QStringLiteral("Atrás")));
    EXPECT_TRUE(tips.contains(QStringLiteral("Crear nueva carpeta")));
    EXPECT_FALSE(tips.contains(QStringLiteral("Back")));
    EXPECT_FALSE(tips.contains(QStringLiteral("Zurück")));
    const auto *up = dialog.findChild<QToolButton *>(QStringLiteral("toParentButton"));
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->toolTip(), QStringLiteral("Directorio superior"));
    EXPECT_EQ(up->accessibleDescription(), QStringLiteral("Ir al directorio superior"));
}

TEST_F(ToolkitTexts, TheChoosersColumnsAreSpanish) {
    ShownChooser shown;
    ASSERT_TRUE(shown.folder().isValid());
    EXPECT_EQ(shown.folder(2).data().toString(), QStringLiteral("Carpeta"));
    const QDateTime modified =
        QFileInfo(QString::fromStdString(shown.tree.path("informes"))).lastModified();
    EXPECT_EQ(shown.folder(3).data().toString(),
              QLocale(QLocale::Spanish, QLocale::Spain).toString(modified, QLocale::ShortFormat));
    const QAbstractItemModel *model = shown.view->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Tipo"));
}

TEST_F(ToolkitTexts, TheChoosersMenuOffersNoRenameOrDelete) {
    ShownChooser shown;
    ASSERT_TRUE(shown.folder().isValid());
    shown.view->setCurrentIndex(shown.folder());
    // The menu runs a loop of its own: read it from there, then close it.
    QStringList entries;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible()) {
                for (const QAction *action : menu->actions())
                    if (action->isVisible() && !action->isSeparator())
                        entries.push_back(action->text());
                poll.stop();
                menu->close();
            }
    });
    poll.start(10);
    Q_EMIT shown.view->customContextMenuRequested(shown.view->visualRect(shown.folder()).center());
    poll.stop();

    EXPECT_TRUE(entries.contains(QStringLiteral("&Nueva carpeta")))
        << entries.join(", ").toStdString();
    for (const QString &entry : entries) {
        EXPECT_FALSE(entry.contains(QStringLiteral("Borrar"))) << entry.toStdString();
        EXPECT_FALSE(entry.contains(QStringLiteral("nombre"))) << entry.toStdString();
    }
    // Nor by key: Delete does nothing, F2 edits nothing.
    for (const QShortcut *shortcut : shown.chooser.findChildren<QShortcut *>())
        EXPECT_FALSE(shortcut->isEnabled() &&
                     shortcut->key() == QKeySequence(QKeySequence::Delete));
    EXPECT_EQ(shown.view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(shown.tree.path("informes"))));
}

TEST_F(ToolkitTexts, StandardButtonsSpeakSpanish) {
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("Aceptar"));
}

TEST_F(ToolkitTexts, TheTrashsFailuresAreSpanish) {
    // GIO makes no Trash on /proc and says so in the session's language.
    const TrashOutcome outcome = LinuxDesktopServices().moveToTrash("/proc/version");
    EXPECT_FALSE(outcome.moved);
    EXPECT_EQ(outcome.error, QStringLiteral("No se ha movido a la Papelera: este disco o sistema "
                                            "de archivos no tiene Papelera."));
}

} // namespace
} // namespace moravik

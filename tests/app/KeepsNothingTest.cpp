// A run keeps nothing in the account: opening the folder chooser, as the program does, leaves
// no file under a fresh home, configuration and cache folder (Qt's dialog used to save its
// history and last folder to QtProject.conf).

#include "app/MoravikApp.h"
#include "platform/ui/LinuxDesktopServices.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "TempTree.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace moravik {
namespace {

using TestSupport::TempTree;
using TestSupport::waitUntil;

QStringList everythingUnder(const std::string &folder) {
    QStringList found;
    QDirIterator it(QString::fromStdString(folder),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.push_back(it.next());
    return found;
}

TEST(KeepsNothing, OpeningTheChooserLeavesNothingInTheAccount) {
    TempTree account;
    const std::string home = account.folder("home");
    const std::string config = account.folder("config");
    const std::string cache = account.folder("cache");
    const std::string chosen = account.folder("elegida");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);

    TestSupport::FakeDesktopServices services;
    MoravikApp app(Services::ofThisComputer(services));
    ASSERT_TRUE(app.load(false));
    app.window()->show();
    LinuxDesktopServices desktop;
    // Twice: the second opening also reads what the first one left.
    for (int run = 0; run < 2; ++run) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            dialog->setDirectory(QString::fromStdString(chosen));
            dialog->selectFile(QString::fromStdString(chosen));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        EXPECT_EQ(desktop.chooseFolder(QStringLiteral("Analizar")), chosen);
        EXPECT_TRUE(shown);
    }
    app.window()->hide();

    EXPECT_EQ(everythingUnder(home).join(u'\n').toStdString(), "");
    EXPECT_EQ(everythingUnder(config).join(u'\n').toStdString(), "");
    EXPECT_EQ(everythingUnder(cache).join(u'\n').toStdString(), "");
}

} // namespace
} // namespace moravik

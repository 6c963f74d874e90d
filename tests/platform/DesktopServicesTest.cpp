// The reveal on a private session bus (this binary runs under dbus-run-session) with a file
// manager of the test's own, and the modal alert as the user answers it.
#include "platform/ui/LinuxDesktopServices.h"

#include "EventLoop.h"
#include "NextAlert.h"
#include "TrashInspection.h"
#include "platform/PathBytes.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <mutex>

namespace moravik {
namespace {

using TestSupport::waitUntil;

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    std::vector<QStringList> shown;
public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &) { shown.push_back(uris); }
};

class RevealTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    }
    // The opener runs on a background thread.
    std::vector<std::string> openedUris() {
        std::lock_guard lock(mutex);
        return opened;
    }
    std::mutex mutex;
    std::vector<std::string> opened;
    LinuxDesktopServices services{[this](const std::string &uri) {
        std::lock_guard lock(mutex);
        opened.push_back(uri);
        return true;
    }};
};

TEST_F(RevealTest, TheFileManagerIsAskedForTheFileUriBuiltFromTheBytes) {
    // A connection of its own, as a separate file-manager process would have.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-fm"));
    FakeFileManager fm;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fm,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    for (const std::string &path :
         {std::string("/home/ana/Vídeos/viaje 2023.mp4"), std::string("/datos/caf\xe9 #1?.txt")}) {
        fm.shown.clear();
        services.reveal(path);
        ASSERT_TRUE(waitUntil([&] { return !fm.shown.empty(); })) << path;
        ASSERT_EQ(fm.shown[0].size(), 1);
        const std::string uri = fm.shown[0][0].toStdString();
        EXPECT_EQ(uri, PathBytes::fileUri(path));
        ASSERT_EQ(uri.rfind("file://", 0), 0u);
        EXPECT_EQ(TestSupport::percentDecoded(uri.substr(7)), path);
    }
    // The file manager answered: the fallback has nothing to do.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(openedUris().empty());

    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-fm"));
}

TEST_F(RevealTest, WithNoFileManagerTheContainingFolderIsOpenedInstead) {
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.FileManager1")));
    services.reveal("/datos/fotos\xff/playa.jpg");
    ASSERT_TRUE(waitUntil([&] { return !openedUris().empty(); }));
    EXPECT_EQ(openedUris(), std::vector<std::string>{PathBytes::fileUri("/datos/fotos\xff")});
}

// Answers the next modal message box with `act` and records what it showed.
struct AlertSeen {
    QString text, informative, defaultButton;
    QStringList buttonsLeftToRight;
    bool warning = false;
};

bool answerAlert(const std::function<void(QMessageBox &)> &act, AlertSeen &seen) {
    TestSupport::whenNextAlertShows([&](QMessageBox &box) {
        seen.text = box.text();
        seen.informative = box.informativeText();
        seen.warning = box.icon() == QMessageBox::Warning;
        seen.defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        auto buttons = box.buttons();
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (auto *b : buttons)
            seen.buttonsLeftToRight << b->text();
        act(box);
    });
    LinuxDesktopServices services;
    return services.confirm({QStringLiteral("¿Mover “a.txt” a la papelera?"),
                             QStringLiteral("Moravik nunca borra archivos sin esta confirmación."),
                             {QStringLiteral("Mover a la papelera"), QStringLiteral("Cancelar")}});
}

TEST(Alert, OnlyTheFirstButtonConfirms) {
    struct Case {
        const char *what;
        std::function<void(QMessageBox &)> act;
        bool confirmed;
    };
    const Case cases[] = {
        {"Return", [](QMessageBox &b) { QTest::keyClick(&b, Qt::Key_Return); }, true},
        {"Escape", [](QMessageBox &b) { QTest::keyClick(&b, Qt::Key_Escape); }, false},
        {"close", [](QMessageBox &b) { b.close(); }, false},
        {"first", [](QMessageBox &b) { b.buttons().front()->click(); }, true},
        {"Cancelar",
         [](QMessageBox &b) {
             for (auto *button : b.buttons())
                 if (button->text() == QStringLiteral("Cancelar"))
                     button->click();
         },
         false},
    };
    for (const Case &c : cases) {
        AlertSeen seen;
        EXPECT_EQ(answerAlert(c.act, seen), c.confirmed) << c.what;
        EXPECT_TRUE(seen.warning);
        EXPECT_EQ(seen.text, QStringLiteral("¿Mover “a.txt” a la papelera?"));
        EXPECT_EQ(seen.informative,
                  QStringLiteral("Moravik nunca borra archivos sin esta confirmación."));
        EXPECT_EQ(seen.buttonsLeftToRight,
                  (QStringList{QStringLiteral("Mover a la papelera"), QStringLiteral("Cancelar")}));
        EXPECT_EQ(seen.defaultButton, QStringLiteral("Mover a la papelera"));
    }
}

} // namespace
} // namespace moravik

#include "DesktopServicesTest.moc"

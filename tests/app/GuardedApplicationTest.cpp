// Memory running out inside the toolkit, in a dialog's own event loop: the event ends, the
// dialog and the program go on, and the user is told in Spanish.

#include "app/GuardedApplication.h"

#include "EventLoop.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <gtest/gtest.h>

#include <new>

namespace moravik {
namespace {

// A dialog that cannot allocate what one event asks of it.
class StarvedDialog : public QDialog {
public:
    static constexpr QEvent::Type kStarved = static_cast<QEvent::Type>(QEvent::User + 7);

protected:
    bool event(QEvent *e) override {
        if (e->type() == kStarved)
            throw std::bad_alloc();
        return QDialog::event(e);
    }
};

QMessageBox *outOfMemoryAlert() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("outOfMemoryAlert") && w->isVisible())
            return qobject_cast<QMessageBox *>(w);
    return nullptr;
}

TEST(GuardedApplication, ADialogsEventThatRunsOutOfMemoryEndsAloneWithAMessage) {
    auto *app = dynamic_cast<GuardedApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const int before = app->outOfMemoryEvents();
    StarvedDialog dialog;
    bool answeredAfter = false;
    QCoreApplication::postEvent(&dialog, new QEvent(StarvedDialog::kStarved));
    // After the failed event, in the dialog's own loop: the program still runs and closes it.
    QMetaObject::invokeMethod(
        &dialog,
        [&] {
            answeredAfter = true;
            dialog.accept();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(answeredAfter);
    EXPECT_EQ(app->outOfMemoryEvents(), before + 1);

    ASSERT_TRUE(TestSupport::waitUntil([] { return outOfMemoryAlert() != nullptr; }));
    QMessageBox *alert = outOfMemoryAlert();
    EXPECT_EQ(alert->text(), GuardedApplication::outOfMemoryText());
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("No hay memoria suficiente")));
    alert->close();
    EXPECT_TRUE(TestSupport::waitUntil([] { return outOfMemoryAlert() == nullptr; }));
}

} // namespace
} // namespace moravik

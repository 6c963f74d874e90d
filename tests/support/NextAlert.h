#pragma once
// Meets the desktop's modal message box from inside its own event loop: confirm() does not
// return until the box is answered, so the test's part runs from a timer while it is shown.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <utility>

namespace moravik::TestSupport {

// Hands the next visible modal message box to `act`, once; `act` looks at it and answers it.
inline void whenNextAlertShows(std::function<void(QMessageBox &)> act) {
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [act = std::move(act), poll] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(*box);
    });
    poll->start(10);
}

} // namespace moravik::TestSupport

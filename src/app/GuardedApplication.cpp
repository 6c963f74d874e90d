/*
 * Runs event delivery inside a catch for std::bad_alloc: the failed event is counted, logged and
 * reported as not handled, and one alert is queued for the user. Other exceptions pass through.
 */
#include "app/GuardedApplication.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <cstdio>
#include <new>

namespace moravik {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

QString GuardedApplication::outOfMemoryText() {
    return QStringLiteral("No hay memoria suficiente para terminar la \u00faltima acci\u00f3n. "
                          "Cierra otros programas y vuelve a intentarlo.");
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc &) {
        ++outOfMemoryEvents_;
        // A plain literal through stdio, so that no string has to be built while memory is short.
        std::fputs("Moravik: no memory left for an event; it was dropped\n", stderr);
        tellOutOfMemory();
        return false;
    }
}

void GuardedApplication::tellOutOfMemory() {
    if (alertPending_)
        return; // one alert for a burst of such events
    alertPending_ = true;
    // Later, from the event loop itself, once whatever held the memory has unwound.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the box is built: if that runs out of memory too, notify() catches it
            // and can queue another alert.
            alertPending_ = false;
            auto *box = new QMessageBox(QMessageBox::Warning, applicationDisplayName(),
                                        outOfMemoryText(), QMessageBox::Ok);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setObjectName(QStringLiteral("outOfMemoryAlert"));
            box->button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
            // open() returns at once, so the box must live on the heap and delete itself on
            // closing.
            box->open();
        },
        Qt::QueuedConnection);
}

} // namespace moravik

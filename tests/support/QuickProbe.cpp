/*
 * Drives a loaded Qt Quick window for tests and reads back what it shows. A test first shows the
 * window, then lets it settle, and only then looks up items, positions or attached properties,
 * because delegates and layout may still change before that. All of it runs on the GUI thread.
 */
#include "QuickProbe.h"

#include "EventLoop.h"
#include "app/MoravikApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtQuickTest/quicktest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace moravik::TestSupport {

bool showMainWindow(MoravikApp &app) {
    if (!app.load())
        return false;
    app.window()->resize(1280, 800);
    app.activate();
    return QTest::qWaitForWindowExposed(app.window());
}

QString text(const QObject *item) {
    return item ? item->property("text").toString() : QString();
}

// Pre-order: a parent is listed before its children, which follow in childItems() order.
void collect(QQuickItem *root, std::vector<QQuickItem *> &out) {
    out.push_back(root);
    for (QQuickItem *child : root->childItems())
        collect(child, out);
}

std::vector<QQuickItem *> itemsBelow(QQuickItem *root) {
    std::vector<QQuickItem *> out;
    collect(root, out);
    return out;
}

QPoint centreOf(const QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

bool settled(QQuickWindow *window) {
    QCoreApplication::processEvents();
    // processEvents() does not reliably carry out deferred deletes, so they are sent explicitly
    // before the polish check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !window || waitUntil([window] { return !QQuickTest::qIsPolishScheduled(window); });
}

// With "name" this evaluates Accessible.name in the item's own QML context, where its file's
// imports resolve.
QVariant accessible(QQuickItem *item, const char *property) {
    QQmlExpression e(qmlContext(item), item, QStringLiteral("Accessible.") + property);
    return e.evaluate();
}

QColor themeColor(QQuickItem *item, const QString &name) {
    QQmlExpression e(qmlContext(item), item, QStringLiteral("Theme.") + name);
    return e.evaluate().value<QColor>();
}

} // namespace moravik::TestSupport

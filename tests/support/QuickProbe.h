#pragma once
// Looking into a loaded window the way a person or a screen reader meets it.

#include <QColor>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <vector>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace moravik {
class MoravikApp;
}

namespace moravik::TestSupport {

// Loads the main window at the size the views are checked at, brings it to the front and waits
// until it is on screen. False when QML failed to load or the window never showed.
bool showMainWindow(MoravikApp &app);

// An item's `text`, or "" for none.
QString text(const QObject *item);

// The visual tree below `root`, `root` included: delegates made by repeaters and views are
// found only this way.
void collect(QQuickItem *root, std::vector<QQuickItem *> &out);
std::vector<QQuickItem *> itemsBelow(QQuickItem *root);

// The middle of `item` in its window's coordinates: where a click or a hover aims.
QPoint centreOf(const QQuickItem *item);

// What a screen reader is told: an Accessible attached property (the offscreen platform has no
// accessibility bridge to ask).
QVariant accessible(QQuickItem *item, const char *property);

// Waits until `window` shows what its state says: the events already posted have run, objects
// deleted later are gone and every item has laid itself out (no polish pending; views make their
// delegates then). A condition, not a delay; false only when it never holds. With no window,
// only the events.
bool settled(QQuickWindow *window);

// A Theme colour by name, as the item's own file sees it.
QColor themeColor(QQuickItem *item, const QString &name);

} // namespace moravik::TestSupport

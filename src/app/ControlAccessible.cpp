/*
 * Gives assistive tools an interface for Qt Quick's button-like controls. Qt asks the registered
 * factory about an object class by class, and the factory answers with an Interface only at
 * QQuickAbstractButton, for an item that has an `Accessible` attached object. The Interface keeps
 * no copy of anything: role, texts and flags are read from the attached object at each call, while
 * geometry, focus and enabled come from the item itself. Parent and child links go back through
 * QAccessible, so these controls sit in one tree with Qt's own interfaces.
 */
#include "app/ControlAccessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace moravik::ControlAccessible {

namespace {

// The `Accessible` attached object QML made for the item: the role, name and state its QML
// and its control gave.
QObject *attachedOf(const QQuickItem *item) {
    // The attached type is private to Qt, so it is recognised by class name among the item's
    // QObject children.
    for (QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}

// Falls back to Pane when there is no attached object or its role does not convert to a number.
QAccessible::Role roleOf(const QQuickItem *item) {
    const QObject *attached = attachedOf(item);
    bool ok = false;
    const int role = attached ? attached->property("role").toInt(&ok) : 0;
    return ok ? static_cast<QAccessible::Role>(role) : QAccessible::Pane;
}

// The second base has to be handed out by interface_cast(), or Qt would not find the actions.
class Interface : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit Interface(QQuickItem *item) : QAccessibleObject(item) {}

    QQuickItem *item() const { return static_cast<QQuickItem *>(object()); }

    // False once the item is destroyed. The other methods use item() unchecked, so this must hold
    // before they are called.
    bool isValid() const override { return QAccessibleObject::isValid() && item(); }
    QWindow *window() const override { return item()->window(); }

    // The nearest accessible item above, or the window at the top.
    QAccessibleInterface *parent() const override {
        QQuickWindow *window = item()->window();
        QQuickItem *content = window ? window->contentItem() : nullptr;
        // Plain ancestors have no interface and are passed over: for a button in a bare Row under
        // the content item, the Row is skipped and the window answers. An item with no parent item
        // gets null.
        for (QQuickItem *p = item()->parentItem(); p; p = p->parentItem()) {
            if (p == content || !p->parentItem())
                return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
            if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(p))
                return a;
        }
        return nullptr;
    }

    QAccessibleInterface *child(int index) const override {
        // The list is rebuilt at each call, so an index holds only while the item tree stays the
        // same.
        const QList<QQuickItem *> items = children();
        return index >= 0 && index < items.size()
                   ? QAccessible::queryAccessibleInterface(items[index])
                   : nullptr;
    }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface *child) const override {
        // An interface whose object is not a Quick item casts to null, which is not in the list,
        // and gives -1.
        return child ? int(children().indexOf(qobject_cast<QQuickItem *>(child->object()))) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override {
        // Takes x and y in screen coordinates, as rect() does; where children overlap, the first
        // in child order wins.
        for (QQuickItem *c : children())
            if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
                a && a->rect().contains(x, y))
                return a;
        return nullptr;
    }

    QRect rect() const override {
        QQuickWindow *window = item()->window();
        if (!window)
            return {};
        // Item to scene to screen. The corner is rounded and the size truncated: in a window at
        // (100, 50), an item at (10.4, 20.6) that is 80.7 wide starts at (110, 71) and is 80 wide.
        const QPoint topLeft = window->mapToGlobal(item()->mapToScene(QPointF(0, 0)).toPoint());
        return {topLeft, QSize(int(item()->width()), int(item()->height()))};
    }

    // Qt 6.4 calls an entry of the menu bar a menu bar itself; desktops call it a menu item.
    QAccessible::Role role() const override {
        return item()->inherits("QQuickMenuBarItem") ? QAccessible::MenuItem : roleOf(item());
    }

    QString text(QAccessible::Text t) const override {
        const QObject *attached = attachedOf(item());
        if (!attached)
            return {};
        if (t == QAccessible::Name)
            return attached->property("name").toString();
        if (t == QAccessible::Description)
            return attached->property("description").toString();
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    // Starts from what the attached object says; the checks on the item after it only ever turn
    // flags on.
    QAccessible::State state() const override {
        QAccessible::State s;
        if (const QObject *attached = attachedOf(item())) {
            s.checkable = attached->property("checkable").toBool();
            s.checked = attached->property("checked").toBool();
            s.focusable = attached->property("focusable").toBool();
            s.focused = attached->property("focused").toBool();
            s.pressed = attached->property("pressed").toBool();
            s.selected = attached->property("selected").toBool();
            s.selectable = attached->property("selectable").toBool();
            s.defaultButton = attached->property("defaultButton").toBool();
            s.checkStateMixed = attached->property("checkStateMixed").toBool();
        }
        QQuickWindow *window = item()->window();
        // Empty without a window, and then the item counts as invisible.
        const QRect shown = rect();
        if (!window || !window->isVisible() || !item()->isVisible() ||
            qFuzzyIsNull(item()->opacity()) || shown.isEmpty())
            s.invisible = true;
        // Measured against the window, not the screen: an item scrolled out of view is offscreen
        // though still visible.
        if (window && !QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).intersects(shown))
            s.offscreen = true;
        const QAccessible::Role r = role();
        if ((r == QAccessible::CheckBox || r == QAccessible::RadioButton) &&
            item()->property("checked").toBool())
            s.checked = true;
        if (item()->activeFocusOnTab())
            s.focusable = true;
        if (item()->hasActiveFocus())
            s.focused = true;
        // What Qt 6.4 leaves out: a control that cannot act now says so.
        if (!item()->isEnabled())
            s.disabled = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        // The pointer travels as void*, so it must be cast to the exact base first: that base lies
        // at another address than the object's start.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QStringList actionNames() const override {
        QStringList names;
        const QAccessible::Role r = role();
        if (r == QAccessible::CheckBox || r == QAccessible::RadioButton)
            names << toggleAction();
        else
            names << pressAction();
        // Uses state(), not the attached flag, so that a control reached only by Tab also offers
        // focus.
        if (state().focusable)
            names << setFocusAction();
        return names;
    }
    void doAction(const QString &name) override {
        // A disabled control refuses every action, setting the focus included.
        if (!item()->isEnabled())
            return;
        if (name == setFocusAction()) {
            item()->forceActiveFocus(Qt::OtherFocusReason);
        } else if (name == toggleAction()) {
            item()->setProperty("checked", !item()->property("checked").toBool());
        } else if (name == pressAction()) {
            // The control's own press method is preferred; without one, its clicked signal is
            // emitted by name, so that its handlers still run.
            if (item()->metaObject()->indexOfMethod("accessiblePressAction()") >= 0)
                QMetaObject::invokeMethod(item(), "accessiblePressAction");
            else
                QMetaObject::invokeMethod(item(), "clicked");
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // The accessible items below, skipping the plain ones in between, as Qt does.
    QList<QQuickItem *> children() const {
        QList<QQuickItem *> found;
        collect(item(), found);
        return found;
    }
    // Goes down until it meets an accessible item and stops there, since what lies below is that
    // item's own to list. This mirrors parent(), which skips the same plain items on the way up.
    static void collect(QQuickItem *below, QList<QQuickItem *> &found) {
        for (QQuickItem *c : below->childItems()) {
            if (attachedOf(c) || QAccessible::queryAccessibleInterface(c))
                found.append(c);
            else
                collect(c, found);
        }
    }
};

// Null means "not mine", and Qt goes on with the next factory or base class. A check box is thus
// declined under its own class name and accepted when QQuickAbstractButton comes up.
QAccessibleInterface *factory(const QString &className, QObject *object) {
    // Asked for each class of the object, most derived first; Qt's own answers at QQuickItem.
    // A row (an item delegate) has children and a role of its own: Qt's interface stays.
    if (className != QLatin1String("QQuickAbstractButton") ||
        object->inherits("QQuickItemDelegate"))
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !attachedOf(item))
        return nullptr;
    // A screen reader hears when the control becomes usable or stops being so.
    QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
        QAccessible::State changed;
        // In a change event a set flag means "this one changed", not its new value; the reader
        // then asks state() for that.
        changed.disabled = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    });
    // QAccessible takes ownership of the interface.
    return new Interface(item);
}

} // namespace

void install() {
    QAccessible::installFactory(factory);
}

} // namespace moravik::ControlAccessible

#pragma once
// QML's door to the icon table: a symbol name to the resource of its glyph.

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace moravik {

class Symbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // An empty URL for a name that is not in the table, so a typo draws nothing instead of a
    // wrong picture.
    Q_INVOKABLE QUrl source(const QString &symbol) const;
};

} // namespace moravik

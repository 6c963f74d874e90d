#pragma once
// Makes Qt's model base classes known to the QML tooling: Debian's Qt 6.4 describes them in no
// qmltypes file, so qmllint could not resolve a model type created in QML.

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QtQml/qqml.h>

namespace moravik::QtModelTypes {

struct AbstractItemModel {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

struct AbstractListModel {
    Q_GADGET
    QML_FOREIGN(QAbstractListModel)
    QML_ANONYMOUS
};

} // namespace moravik::QtModelTypes

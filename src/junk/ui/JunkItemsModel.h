#pragma once
// The junk cleaner's rows, read from its store: every item, largest first. The store owns the
// items and the selection and tells this model around each change; the model keeps no copy.

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace moravik {

class JunkStore;

class JunkItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The junk store owns its rows.")
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the item's file URL, lossless for any name's bytes
        NameRole,                  // the entry's name as display text
        DetailRole,                // "Caché · Editor"
        SizeTextRole,              // Formatters::size of the item's size
        KindIconRole,              // the kind's symbol name
        IsSafeForBulkRole,
        IsSelectedRole,
        FolderRole, // JunkTexts::rowFolder
    };
    Q_ENUM(Role)

    // Non-owning: the store is the parent and outlives the model.
    explicit JunkItemsModel(const JunkStore &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Called by the store: `change` replaces or shrinks the items; the rows are reset around it.
    void resetAround(const std::function<void()> &change);
    // Called by the store after the selection of `row` (or of every row, -1) changed.
    void selectionChangedAt(int row = -1);

private:
    const JunkStore &store_;
};

} // namespace moravik

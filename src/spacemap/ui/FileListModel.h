#pragma once
// The front of the store's filtered files as a list model: the largest-files list (1000 rows)
// and the bubble map (14). Rows carry display texts only; the store keeps the bytes.

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace moravik {

class ScanStore;

class FileListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The scan store owns its file lists.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the full path as display text (also the bubble's tooltip)
        NameRole,                  // the file name
        ParentRole,                // the containing folder's own name
        SizeTextRole,              // Formatters::size
        SizeRole,                  // bytes (qint64)
        IconRole,                  // the category's symbol name
        RankRole,                  // the row counted from 1
        IndexRole,      // "filteredIndex": the row from 0, the index for ScanStore::select
        IsSelectedRole, // the row is the store's selected file
        CategoryRole,   // the category's display text, for screen readers
    };
    Q_ENUM(Role)

    // Non-owning: the store owns the model and outlives it.
    FileListModel(const ScanStore &store, int limit, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }

    // Called by the store: the filtered files changed (all rows rebuilt) / the selection moved.
    void reload();
    void selectionChanged();

Q_SIGNALS:
    void countChanged();

private:
    const ScanStore &store_;
    int limit_;
    int rows_ = 0;
};

} // namespace moravik

#pragma once
// The front of a filtered file list as a list model: the largest-files list (1000 rows) and the
// bubble map (14). Rows carry display texts only; the table keeps the bytes.
//
// The model knows nothing of who owns the files: its owner pushes in what to show (`show`: a
// table and the filtered indices into it, never copied) and which row is selected
// (`setSelectedRow`), and the model only reads them.

#include "spacemap/FileFilter.h"
#include "spacemap/FileTable.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace moravik {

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
        FilteredIndexRole,         // the row from 0, the index into the filtered files
        IsSelectedRole,            // the row is the selected file's
        CategoryRole,              // the category's display text, for screen readers
        NamesRole,                 // "3 nombres" when the file has other names, else empty
    };
    Q_ENUM(Role)

    // Shows at most `limit` rows.
    FileListModel(int limit, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }

    // The rows are now the first of `filtered`, indices into `files` (all rows rebuilt).
    // Non-owning: both stay alive and unchanged until the next call.
    void show(const FileTable &files, const FilteredFiles &filtered);
    // No rows, and nothing read until the next show().
    void clear();
    // The selected file's row, or -1.
    void setSelectedRow(int row);

Q_SIGNALS:
    void countChanged();

private:
    const FileTable *files_ = nullptr;
    const FilteredFiles *filtered_ = nullptr;
    int limit_;
    int rows_ = 0;
    int selectedRow_ = -1;
};

} // namespace moravik

#pragma once
// The folder view: the children of one folder of the last scan (sub-folders and files), largest
// first, each with its size and share of the folder, and the path from the scanned folder down
// to it. Rows carry display texts only; the table keeps the bytes.
//
// Its owner pushes in the table and its index (`show`), never copied; QML moves with open(row),
// goUp() and goTo(depth), and selects with select(row).

#include "spacemap/FileTable.h"
#include "spacemap/FolderIndex.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace moravik {

class FolderListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The scan store owns its folder view.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The folders' names from the scanned folder down to the open one.
    Q_PROPERTY(QStringList crumbs READ crumbs NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    // The selected row's name, size and share, for the detail bar ("" when none).
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectedRowChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1, // the folder's or file's own name
        SizeTextRole,                // Formatters::size
        ShareTextRole,               // its share of the open folder
        IsFolderRole,
        DetailRole,     // a folder's file count and state, a file's other names
        UnreadableRole, // something in the folder could not be read
        SymbolRole,     // a symbol name
        IsSelectedRole,
        AccessibleTextRole, // name, size and share, for screen readers
    };
    Q_ENUM(Role)

    explicit FolderListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(children_.size()); }

    // Shows `files` through `index`; the open folder stays open while it is still there, else
    // the scanned folder is shown.
    void show(const FileTable &files, const FolderIndex &index);

    QStringList crumbs() const;
    bool canGoUp() const { return !path_.empty() && path_.size() > 1; }
    int selectedRow() const { return selectedRow_; }
    QString selectedText() const;
    std::optional<FolderIndex::Child> childAt(int row) const;

    // Opens the sub-folder at `row`; false for a file's row.
    Q_INVOKABLE bool open(int row);
    Q_INVOKABLE void goUp();
    // Back to the folder at `depth` of the crumbs (0: the scanned folder).
    Q_INVOKABLE void goTo(int depth);
    Q_INVOKABLE void select(int row);

Q_SIGNALS:
    void countChanged();
    void folderChanged();
    void selectedRowChanged();

private:
    void load(std::vector<std::uint32_t> path);

    const FileTable *files_ = nullptr;
    const FolderIndex *index_ = nullptr;
    std::vector<std::uint32_t> path_; // folder ids from the root down to the open one
    FolderIndex::Children children_;
    int selectedRow_ = -1;
};

} // namespace moravik

#include "spacemap/ui/FileListModel.h"

#include "common/Formatters.h"
#include "common/DisplayText.h"
#include "spacemap/ui/ScanStore.h"

namespace moravik {

FileListModel::FileListModel(const ScanStore &store, int limit, QObject *parent)
    : QAbstractListModel(parent), store_(store), limit_(limit) {}

int FileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    const FileTable &files = store_.files();
    const std::size_t i = store_.filteredFiles()[row];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return displayText(files.nameAt(i));
    case IdRole:
        return displayText(files.pathAt(i));
    case ParentRole:
        return displayText(files.parentNameAt(i));
    case SizeTextRole:
        return Formatters::size(files.sizeAt(i));
    case SizeRole:
        return QVariant::fromValue<qint64>(files.sizeAt(i));
    case IconRole:
        return textOf(icon(files.categoryAt(i)));
    case RankRole:
        return index.row() + 1;
    case IndexRole:
        return index.row();
    case IsSelectedRole:
        return store_.selectedRow() == index.row();
    case CategoryRole:
        return textOf(rawValue(files.categoryAt(i)));
    default:
        return {};
    }
}

QHash<int, QByteArray> FileListModel::roleNames() const {
    return {
        {IdRole, "id"},
        {NameRole, "name"},
        {ParentRole, "parent"},
        {SizeTextRole, "sizeText"},
        {SizeRole, "size"},
        {IconRole, "icon"},
        {RankRole, "rank"},
        {IndexRole, "filteredIndex"},
        {IsSelectedRole, "isSelected"},
        {CategoryRole, "category"},
    };
}

void FileListModel::reload() {
    beginResetModel();
    const int before = rows_;
    rows_ = static_cast<int>(
        std::min<std::size_t>(store_.filteredFiles().size(), static_cast<std::size_t>(limit_)));
    endResetModel();
    if (rows_ != before)
        Q_EMIT countChanged();
}

void FileListModel::selectionChanged() {
    if (rows_ > 0)
        Q_EMIT dataChanged(index(0), index(rows_ - 1), {IsSelectedRole});
}

} // namespace moravik

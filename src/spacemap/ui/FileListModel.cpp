/*
 * Serves the first rows of a filtered list through two lookups: the row gives an entry of the
 * filtered indices, and that entry gives the record in the table. show() sets both pointers and
 * fixes the row count, so the owner has to call it again, or clear(), when either changes. The
 * selected row is kept apart and survives both calls.
 */
#include "spacemap/ui/FileListModel.h"

#include "platform/ui/RoleNames.h"

#include "common/Formatters.h"
#include "common/DisplayText.h"
#include "spacemap/SpaceMapTexts.h"

namespace moravik {

FileListModel::FileListModel(int limit, QObject *parent)
    : QAbstractListModel(parent), limit_(limit) {}

int FileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    // files_ is null only while rows_ is 0, and then the index check above has already returned.
    const FileTable &files = *files_;
    // If entry 3 of the filter is 17, row 3 shows record 17.
    const std::size_t i = (*filtered_)[row];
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
    case FilteredIndexRole:
        return index.row();
    case IsSelectedRole:
        return selectedRow_ == index.row();
    case CategoryRole:
        return textOf(rawValue(files.categoryAt(i)));
    case NamesRole:
        return SpaceMapTexts::otherNames(files.linkCountAt(i));
    default:
        return {};
    }
}

QHash<int, QByteArray> FileListModel::roleNames() const {
    return RoleNames::of<Role>();
}

void FileListModel::show(const FileTable &files, const FilteredFiles &filtered) {
    beginResetModel();
    const int before = rows_;
    files_ = &files;
    filtered_ = &filtered;
    // Compared as size_t before narrowing, so a huge list cannot overflow int: 5000 matches with a
    // limit of 14 give 14 rows.
    rows_ =
        static_cast<int>(std::min<std::size_t>(filtered.size(), static_cast<std::size_t>(limit_)));
    endResetModel();
    if (rows_ != before)
        Q_EMIT countChanged();
}

void FileListModel::clear() {
    beginResetModel();
    const int before = rows_;
    files_ = nullptr;
    filtered_ = nullptr;
    rows_ = 0;
    endResetModel();
    if (before != 0)
        Q_EMIT countChanged();
}

void FileListModel::setSelectedRow(int row) {
    if (row == selectedRow_)
        return;
    selectedRow_ = row;
    // All rows are announced, not just the old and new one: the store gives the same row to a long
    // and a short list, so it may lie past the end of this one.
    if (rows_ > 0)
        Q_EMIT dataChanged(index(0), index(rows_ - 1), {IsSelectedRole});
}

} // namespace moravik

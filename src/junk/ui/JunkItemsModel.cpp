/*
 * Presents the store's items as list rows, with data() reading the item and its selection afresh
 * at each call. Because views remember the rows they were told of, the store has to change its
 * items inside resetAround and report selection changes through selectionChangedAt.
 */
#include "junk/ui/JunkItemsModel.h"

#include "platform/ui/RoleNames.h"

#include "common/DisplayText.h"
#include "common/Formatters.h"
#include "junk/ui/JunkStore.h"
#include "junk/JunkTexts.h"

namespace moravik {

JunkItemsModel::JunkItemsModel(const JunkStore &store, QObject *parent)
    : QAbstractListModel(parent), store_(store) {}

int JunkItemsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(store_.items().size());
}

QVariant JunkItemsModel::data(const QModelIndex &index, int role) const {
    // Refuses an invalid index, a row past the end or an index with a parent, so the unchecked
    // vector access below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const JunkItem &item = store_.items()[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return JunkTexts::rowName(item);
    case IdRole:
        return QString::fromLatin1(item.url());
    case DetailRole:
        return JunkTexts::rowDetail(item);
    case SizeTextRole:
        return Formatters::size(item.size);
    case KindIconRole:
        return textOf(icon(item.kind));
    case IsSafeForBulkRole:
        return item.isSafeForBulk;
    case IsSelectedRole:
        return store_.isSelected(item);
    case FolderRole:
        return JunkTexts::rowFolder(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> JunkItemsModel::roleNames() const {
    return RoleNames::of<Role>();
}

// `change` runs synchronously between the two signals, so views drop their old rows before the
// items move and read again afterwards.
void JunkItemsModel::resetAround(const std::function<void()> &change) {
    beginResetModel();
    change();
    endResetModel();
}

void JunkItemsModel::selectionChangedAt(int row) {
    const int rows = rowCount();
    if (rows == 0)
        return;
    // A negative row widens the range to the whole list: with 5 rows, -1 reports 0 to 4, while 2
    // reports 2 alone. Only the selection role is named, so views need not refresh the other
    // texts.
    const int first = row < 0 ? 0 : row;
    const int last = row < 0 ? rows - 1 : row;
    Q_EMIT dataChanged(index(first), index(last), {IsSelectedRole});
}

} // namespace moravik

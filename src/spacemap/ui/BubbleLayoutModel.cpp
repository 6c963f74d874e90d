/*
 * Puts a circle beside each row of a source list: sizes go in row order to the layout, and its
 * answer, kept in bubbles_, sets the row count. Row or size changes in the source go through
 * rebuild, which resets the model, while a new width or height goes through relayout, which only
 * announces moved frames. Other roles are read from the source at the same row number.
 */
#include "spacemap/ui/BubbleLayoutModel.h"

#include "platform/ui/RoleNames.h"

namespace moravik {

BubbleLayoutModel::BubbleLayoutModel(QObject *parent) : QAbstractListModel(parent) {}

void BubbleLayoutModel::setSource(FileListModel *source) {
    if (source == source_)
        return;
    // Dropped before source_ is replaced, or the old source would go on triggering rebuilds here.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &QAbstractItemModel::modelReset, this, &BubbleLayoutModel::rebuild);
        connect(source_, &QAbstractItemModel::rowsInserted, this, &BubbleLayoutModel::rebuild);
        connect(source_, &QAbstractItemModel::rowsRemoved, this, &BubbleLayoutModel::rebuild);
        connect(source_, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    // An empty role list is Qt's way of saying that anything may have changed. One
                    // new size can move every circle, so it needs the full layout; other roles,
                    // such as the selection, are just passed on.
                    if (roles.isEmpty() || roles.contains(FileListModel::SizeRole)) {
                        rebuild();
                        return;
                    }
                    // The range is cut to the rows held here: with 5 bubbles, a change of rows 3
                    // to 9 goes out as 3 to 4.
                    if (from.row() < count())
                        Q_EMIT dataChanged(index(from.row()),
                                           index(std::min(to.row(), count() - 1)), roles);
                });
    }
    rebuild();
    Q_EMIT sourceChanged();
}

void BubbleLayoutModel::setAreaWidth(double width) {
    if (width == width_)
        return;
    width_ = width;
    relayout();
    Q_EMIT areaChanged();
}

void BubbleLayoutModel::setAreaHeight(double height) {
    if (height == height_)
        return;
    height_ = height;
    relayout();
    Q_EMIT areaChanged();
}

std::vector<Bubble> BubbleLayoutModel::layoutNow() const {
    std::vector<std::int64_t> sizes;
    const int rows = source_ ? source_->rowCount() : 0;
    sizes.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        sizes.push_back(source_->data(source_->index(r), FileListModel::SizeRole).toLongLong());
    return BubbleLayout::layout(sizes, width_, height_);
}

void BubbleLayoutModel::rebuild() {
    const int before = count();
    beginResetModel();
    bubbles_ = layoutNow();
    endResetModel();
    // Told after the reset has ended, so that listeners already find the new rows.
    if (count() != before)
        Q_EMIT countChanged();
}

void BubbleLayoutModel::relayout() {
    bubbles_ = layoutNow();
    // With no rows, index(count() - 1) would be invalid.
    if (count() > 0)
        Q_EMIT dataChanged(index(0), index(count() - 1),
                           {OriginXRole, OriginYRole, DiameterRole, ShowsNameRole});
}

int BubbleLayoutModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant BubbleLayoutModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Bubble &b = bubbles_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case OriginXRole:
        // The layout gives centres and the view wants the top left corner: centre 50 with diameter
        // 20 gives 40.
        return b.x - b.diameter / 2;
    case OriginYRole:
        return b.y - b.diameter / 2;
    case DiameterRole:
        return b.diameter;
    case ShowsNameRole:
        return b.showsName;
    default:
        // The source may have been destroyed while bubbles_ still has rows; the QPointer is then
        // null.
        return source_ ? source_->data(source_->index(index.row()), role) : QVariant();
    }
}

QHash<int, QByteArray> BubbleLayoutModel::roleNames() const {
    // Own roles start at UserRole + 100, clear of the source's, so the merge replaces none of its
    // names.
    QHash<int, QByteArray> names = source_ ? source_->roleNames() : QHash<int, QByteArray>();
    names.insert(RoleNames::of<Role>());
    return names;
}

} // namespace moravik
